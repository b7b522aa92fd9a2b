/*
 * Writes the machine report at the top of the log: the library version, the OS name and build, the
 * processor speed and its CPUID extensions. WriteSystemReport drives every step between LogIndent
 * and LogOutdent. It stores the OS code and the time-stamp flag in g_System.report and raises the
 * multimedia timer to its minimum period. It measures the counter's rate only when CPUID reports
 * one, so the speed line comes before the feature lines.
 */
#include "framework/diag/system_report.h"

#include <cstdio>
#include <cstring>

#include "framework/core/system_state.h"
#include "framework/core/timing.h"
#include "framework/diag/log.h"
#include "platform/os/clock.h"
#include "platform/os/cpuid.h"
#include "platform/os/os_version.h"
#include "zavik/zavik.h"

// The name of a Windows release after the system name, and its OS code.
// The codes rise with the release so that callers can compare them by size.
static const char* WindowsReleaseName(const OsVersionInfo* version, int* osCode) {
    *osCode = 0;
    // The first service-pack character tells the later editions apart, 'C' for OSR2 and 'A' for
    // SE; an empty service pack reads as '\0' and gives the plain release.
    const char first = version->servicePack[0];
    switch (version->platformId) {
    case OS_PLATFORM_WIN32S:
        return "3.1";
    case OS_PLATFORM_WIN32_WINDOWS:
        if (version->minorVersion == 0) {
            *osCode = 1;
            return first == 'C' ? "95OSR2" : "95";
        }
        if (version->minorVersion == 10) {
            *osCode = 2;
            return first == 'A' ? "98SE" : "98";
        }
        if (version->minorVersion == 90) {
            *osCode = 3;
            return "Me";
        }
        return "";
    case OS_PLATFORM_WIN32_NT:
        if (version->majorVersion == 3) {
            *osCode = 0x104;
            return "NT 3.51";
        }
        if (version->majorVersion == 4) {
            *osCode = 0x105;
            return "4.0";
        }
        if (version->majorVersion == 5 && version->minorVersion == 0) {
            *osCode = 0x106;
            return "2000";
        }
        if (version->majorVersion == 5 && version->minorVersion == 1) {
            *osCode = 0x107;
            return "XP";
        }
        if (version->majorVersion == 6 && version->minorVersion == 0) {
            *osCode = 0x108;
            return "Vista";
        }
        if (version->majorVersion == 6 && version->minorVersion == 1) {
            *osCode = 0x109;
            return "7";
        }
        return "";
    default:
        return "";
    }
}

int BuildOsText(const OsVersionInfo* version, char* out, int size) {
    int osCode = 0;
    const char* release = WindowsReleaseName(version, &osCode);
    char name[64];
    // A system name and release longer than 63 characters are cut here, before the build and
    // service pack are added.
    std::snprintf(name, sizeof name, "%s%s", version->systemName, release);
    std::snprintf(out, static_cast<size_t>(size), "%s ( Build %d %s )", name, version->buildNumber,
                  version->servicePack);
    return osCode;
}

void ReadProcessorFeatures(ProcessorFeatures* out) {
    // Zeroing gives level 0 when CPUID is missing and leaves vendor[12] and brand[48] as
    // terminators, since at most 12 and 48 bytes are copied in.
    std::memset(out, 0, sizeof *out);
    if (!OsCpuidSupported()) return;

    uint32_t regs[4];
    OsCpuid(0, regs);
    // The vendor text lies in B, D, C.
    std::memcpy(out->vendor, &regs[1], 4);
    std::memcpy(out->vendor + 4, &regs[3], 4);
    std::memcpy(out->vendor + 8, &regs[2], 4);
    out->level = 1;

    OsCpuid(1, regs);
    // EDX bit 4 of leaf 1 is the time-stamp counter flag.
    out->timeStampCounter = (regs[3] >> 4) & 1;

    OsCpuid(0x80000000u, regs);
    // Leaves 0x80000002 to 0x80000004 give 16 brand bytes each, 48 in all; without them brand
    // stays empty.
    if (regs[0] >= 0x80000004u) {
        for (uint32_t i = 0; i < 3; ++i) {
            OsCpuid(0x80000002u + i, regs);
            std::memcpy(out->brand + i * 16, regs, 16);
        }
    }

    OsCpuid(1, regs);
    // EDX bits 23, 25 and 26 are MMX, SSE and SSE2; each level needs the one before, so level 2 is
    // never set.
    if (regs[3] & (1u << 23)) {
        out->level = 3;
        if (regs[3] & (1u << 25)) {
            out->level = 4;
            if (regs[3] & (1u << 26)) out->level = 5;
        }
    }
}

void WriteProcessorSpeed(uint64_t countsIn100Ms) {
    // Counts in 100 ms times 10 is Hz, so times 0.00001 is MHz: 300,000,000 counts give 3000 MHz,
    // logged as 3.00GHz, with the MHz fraction dropped.
    int processorMHz = static_cast<int>(static_cast<double>(countsIn100Ms) * 0.00001);
    g_System.report.processorClock = static_cast<int64_t>(countsIn100Ms * 10);
    WriteLogFormat("ＣＰＵ動作速度：大体%.2fGHz", processorMHz * 0.001);
}

// Counts the time-stamp ticks of 100 ms of busy waiting; start-up has no
// window yet, so nothing needs to be pumped meanwhile.
static uint64_t MeasureTimeStampCounts(void) {
    uint64_t first = OsReadTimeStampCounter();
    int start = GetMillisecondCount();
    while (ElapsedMilliseconds(start, GetMillisecondCount()) < 100) {
    }
    uint64_t second = OsReadTimeStampCounter();
    // Unsigned subtraction keeps the difference right even if the counter wraps between the reads.
    return second - first;
}

void WriteProcessorFeatureLines(const ProcessorFeatures* features) {
    if (features->level == 0) {
        WriteLog("ＣＰＵＩＤ命令は使えません\n");
        return;
    }
    if (features->level == 1) WriteLog("ＭＭＸは使えません\n");
    if (features->level >= 3) WriteLog("ＭＭＸ命令を使用します\n");
    if (features->level >= 4) WriteLog("ＳＳＥ命令が使用可能です\n");
    if (features->level >= 5) WriteLog("ＳＳＥ２命令が使用可能です\n");

    WriteLog("ＣＰＵベンダ：");
    for (int i = 0; i < 3; ++i) {
        // The vendor text is written in its three 4-byte pieces, each given its own terminator.
        char piece[5];
        std::memcpy(piece, features->vendor + i * 4, 4);
        piece[4] = '\0';
        WriteLog(piece);
    }
    WriteLog("\n");

    // An empty brand means the extended leaves were missing, so no name line is written.
    if (features->brand[0] != '\0') WriteLogFormat("ＣＰＵ名：%s", features->brand);
}

int WriteSystemReport(void) {
    SystemReport* report = &g_System.report;
    WriteLog("システムの情報を出力します\n");
    LogIndent();

    char versionLine[64];
    std::snprintf(versionLine, sizeof versionLine, "Ｚａｖｉｋライブラリ Ver%d.%d.%d\n", ZAVIK_VERSION_MAJOR,
                  ZAVIK_VERSION_MINOR, ZAVIK_VERSION_PATCH);
    WriteLog(versionLine);

    WriteLog("ＯＳ  ");
    OsVersionInfo version;
    OsGetVersionInfo(&version);
    char osText[512];
    report->osCode = BuildOsText(&version, osText, sizeof osText);
    WriteLogFormat("%s", osText);

    // The first raise of the timer resolution; the timer probe of window
    // creation raises it again.
    uint32_t minimumPeriod = 0, maximumPeriod = 0;
    OsMultimediaTimerCaps(&minimumPeriod, &maximumPeriod);
    OsBeginTimerPeriod(minimumPeriod);

    ProcessorFeatures features;
    ReadProcessorFeatures(&features);
    report->useProcessorCounter = features.timeStampCounter;
    if (report->useProcessorCounter == 1) WriteProcessorSpeed(MeasureTimeStampCounts());
    WriteProcessorFeatureLines(&features);

    LogOutdent();
    return 0;
}
