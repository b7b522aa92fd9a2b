// The kernel's own names and page counts: the Windows build leaves this
// file out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/os/memory_status.h"
#include "platform/os/os_version.h"

TEST(OsVersion, NamesTheRunningKernel) {
    OsVersionInfo info;
    OsGetVersionInfo(&info);
    utsname names;
    ASSERT_EQ(uname(&names), 0);
    EXPECT_STREQ(info.systemName, names.sysname);
    EXPECT_EQ(info.platformId, OS_PLATFORM_LINUX);
    int major = 0, minor = 0;
    // Only the leading major.minor numbers of the release string are parsed.
    std::sscanf(names.release, "%d.%d", &major, &minor);
    EXPECT_EQ(info.majorVersion, major);
    EXPECT_EQ(info.minorVersion, minor);
    EXPECT_GE(info.majorVersion, 3);
    // servicePack must begin with the whole release string, and the next check requires it to end
    // inside its buffer.
    EXPECT_EQ(std::strncmp(info.servicePack, names.release, std::strlen(names.release)), 0) << info.servicePack;
    EXPECT_LT(std::strlen(info.servicePack), sizeof info.servicePack);
}

TEST(OsMemoryStatus, ReportsPhysicalMemory) {
    OsMemoryStatus status;
    OsGetMemoryStatus(&status);
    // Total bytes are page count times page size, each widened to 64 bits before the multiply so
    // the product cannot overflow.
    uint64_t total = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(status.totalPhysical, total);
    EXPECT_GT(status.availablePhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
}
