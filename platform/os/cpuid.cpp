/*
 * Tests for CPUID by trying to flip the ID bit of the flags register, and runs it through the
 * compiler's cpuid header.
 */
#include "platform/os/cpuid.h"

#include <cpuid.h>

int OsCpuidSupported(void) {
    uint64_t before, after;
    // The flags are reloaded after the flip to see whether it stuck, then the original value is
    // pushed back so the toggle does not outlive the test.
    __asm__ volatile(
        "pushfq\n\t"
        "pop %0\n\t"
        "mov %0, %1\n\t"
        "xor $0x200000, %1\n\t"
        "push %1\n\t"
        "popfq\n\t"
        "pushfq\n\t"
        "pop %1\n\t"
        "push %0\n\t"
        "popfq\n\t"
        : "=&r"(before), "=&r"(after)
        :
        : "cc");
    return ((before ^ after) & 0x200000) ? 1 : 0;
}

void OsCpuid(uint32_t function, uint32_t regs[4]) {
    __cpuid(function, regs[0], regs[1], regs[2], regs[3]);
}
