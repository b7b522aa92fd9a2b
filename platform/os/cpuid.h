// The processor identification instruction.
#pragma once

#include <cstdint>

// 1 when the ID bit (0x200000) of the flags register can be toggled, which
// is how a processor says it has CPUID.
int OsCpuidSupported(void);
// Runs CPUID with the function number in EAX; regs gets EAX, EBX, ECX, EDX.
void OsCpuid(uint32_t function, uint32_t regs[4]);
