// The machine report at the top of the log.
#pragma once

#include <cstdint>

struct OsVersionInfo;

int WriteSystemReport(void);

// What CPUID tells about the processor. level: 0 no CPUID, 1 CPUID without
// MMX, 3 MMX, 4 MMX and SSE, 5 MMX, SSE and SSE2.
struct ProcessorFeatures {
    int level;
    int timeStampCounter;
    char vendor[13];
    char brand[49];
};

void ReadProcessorFeatures(ProcessorFeatures* out);
// The extension lines, the vendor line and the name line for these features.
void WriteProcessorFeatureLines(const ProcessorFeatures* features);
// Records the time-stamp counter's rate from its counts in 100 ms and logs
// the processor speed.
void WriteProcessorSpeed(uint64_t countsIn100Ms);
// Builds the OS text ("%s ( Build %d %s )") into out; returns the OS code.
int BuildOsText(const OsVersionInfo* version, char* out, int size);
