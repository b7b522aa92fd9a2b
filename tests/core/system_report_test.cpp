/*
 * Checks the parts of the system report: the library version against the header, the OS text and
 * code built from version fields, the speed line from a counter sample, and the processor feature
 * lines for each level. It then checks the whole report written for the running machine. That last
 * test cross-checks the report against CPUID, the OS version call and its own clock measurement,
 * and reads the log through the fixture's Lines().
 */
#include <gtest/gtest.h>
#include <x86intrin.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "framework/core/system_state.h"
#include "framework/diag/system_report.h"
#include "platform/os/cpuid.h"
#include "platform/os/os_version.h"
#include "zavik/zavik.h"

using coretest::OpenLogFixture;

namespace {

struct OsCase {
    const char* name;
    int platformId, major, minor, build;
    const char* servicePack;
    const char* text;
    int osCode;
};

// The library linked in and the header it was built with give one version.
TEST(Version, TheLibraryGivesTheHeadersNumber) { EXPECT_EQ(GetZavikVersion(), ZAVIK_VERSION); }

// Unknown combinations, such as platform 1 version 4.50 or platform 2 version 6.2, get code 0 and
// only the system name. The service pack follows the build after one space, so an empty one leaves
// two spaces before ')'. For platform 1 version 4.0, service pack "C" gives a different release
// text than "B".
TEST(OsText, ReleaseTable) {
    const OsCase cases[] = {
        {"Windows", 2, 5, 1, 2600, "Service Pack 3", "WindowsXP ( Build 2600 Service Pack 3 )", 0x107},
        {"Windows", 0, 3, 10, 0, "", "Windows3.1 ( Build 0  )", 0},
        {"Windows", 1, 4, 0, 950, "C", "Windows95OSR2 ( Build 950 C )", 1},
        {"Windows", 1, 4, 0, 950, "B", "Windows95 ( Build 950 B )", 1},
        {"Windows", 1, 4, 10, 2222, "A", "Windows98SE ( Build 2222 A )", 2},
        {"Windows", 1, 4, 10, 1998, "", "Windows98 ( Build 1998  )", 2},
        {"Windows", 1, 4, 90, 3000, "", "WindowsMe ( Build 3000  )", 3},
        {"Windows", 1, 4, 50, 1, "", "Windows ( Build 1  )", 0},
        {"Windows", 2, 3, 51, 1057, "", "WindowsNT 3.51 ( Build 1057  )", 0x104},
        {"Windows", 2, 4, 0, 1381, "Service Pack 6", "Windows4.0 ( Build 1381 Service Pack 6 )", 0x105},
        {"Windows", 2, 5, 0, 2195, "", "Windows2000 ( Build 2195  )", 0x106},
        {"Windows", 2, 6, 0, 6002, "Service Pack 2", "WindowsVista ( Build 6002 Service Pack 2 )", 0x108},
        {"Windows", 2, 6, 1, 7601, "Service Pack 1", "Windows7 ( Build 7601 Service Pack 1 )", 0x109},
        {"Windows", 2, 6, 2, 9200, "", "Windows ( Build 9200  )", 0},
        {"Linux", 3, 6, 1, 0, "6.1.0-28-amd64 Debian", "Linux ( Build 0 6.1.0-28-amd64 Debian )", 0},
    };
    for (const OsCase& c : cases) {
        OsVersionInfo version{};
        std::snprintf(version.systemName, sizeof version.systemName, "%s", c.name);
        version.platformId = c.platformId;
        version.majorVersion = c.major;
        version.minorVersion = c.minor;
        version.buildNumber = c.build;
        std::snprintf(version.servicePack, sizeof version.servicePack, "%s", c.servicePack);
        char text[512];
        EXPECT_EQ(BuildOsText(&version, text, sizeof text), c.osCode) << c.text;
        EXPECT_STREQ(text, c.text);
    }
}

using SystemReportLog = OpenLogFixture;

// The time-stamp counter's rate, read with the compiler's own intrinsic
// over 200 ms of the C library's monotonic clock.
double MeasuredTimeStampMHz() {
    // Counts divided by elapsed microseconds give MHz; for example, 480,000,000 counts over
    // 200,000 us are 2400 MHz. The counter reads sit inside the two clock readings, so the clock
    // interval covers them.
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    uint64_t first = __rdtsc();
    usleep(200000);
    uint64_t second = __rdtsc();
    clock_gettime(CLOCK_MONOTONIC, &end);
    double microseconds = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) * 1e-3;
    return double(second - first) / microseconds;
}

// The argument is the count for 100 ms, so 239,400,000 times ten gives a clock of 2,394,000,000
// Hz, which is shown to two decimals.
TEST_F(SystemReportLog, SpeedFromTheCountsOf100Milliseconds) {
    WriteProcessorSpeed(239400000ull);
    EXPECT_EQ(g_System.report.processorClock, 2394000000ll);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ＣＰＵ動作速度：大体2.39GHz"}));
}

struct FeatureCase {
    int level;
    const char* brand;
    std::vector<std::string> lines;
};

// Each level adds lines. Level 0 gives only the no-CPUID line and level 1 a no-MMX line plus the
// vendor. Level 3 gives the MMX line, level 4 adds SSE and level 5 adds SSE2. The name line
// appears only for a non-empty brand and keeps its leading spaces.
TEST_F(SystemReportLog, ExtensionLinesFollowTheLevel) {
    const std::string vendor = "ＣＰＵベンダ：GenuineIntel";
    const FeatureCase cases[] = {
        {0, "", {"ＣＰＵＩＤ命令は使えません"}},
        {1, "", {"ＭＭＸは使えません", vendor}},
        {3, "Old Chip", {"ＭＭＸ命令を使用します", vendor, "ＣＰＵ名：Old Chip"}},
        {4, "", {"ＭＭＸ命令を使用します", "ＳＳＥ命令が使用可能です", vendor}},
        {5, "  Brand", {"ＭＭＸ命令を使用します", "ＳＳＥ命令が使用可能です", "ＳＳＥ２命令が使用可能です", vendor, "ＣＰＵ名：  Brand"}},
    };
    for (const FeatureCase& c : cases) {
        // Reopened for each case so that Lines() holds only that case's output.
        OpenLog();
        ProcessorFeatures features{};
        features.level = c.level;
        std::memcpy(features.vendor, "GenuineIntel", 12);
        std::snprintf(features.brand, sizeof features.brand, "%s", c.brand);
        WriteProcessorFeatureLines(&features);
        EXPECT_EQ(Lines(), c.lines) << "level " << c.level;
    }
}

// This machine is x86-64: it has CPUID, the time-stamp counter, MMX, SSE and
// SSE2.
TEST_F(SystemReportLog, ReportOfThisMachine) {
    ASSERT_EQ(WriteSystemReport(), 0);
    WriteLog("next\n");

    ProcessorFeatures features;
    ReadProcessorFeatures(&features);
    ASSERT_EQ(features.level, 5);
    uint32_t regs[4];
    // CPUID leaf 0 returns the vendor string in EBX, EDX, ECX order, hence registers 1, 3 and 2;
    // the thirteenth byte stays zero as the terminator.
    OsCpuid(0, regs);
    char vendor[13] = {};
    std::memcpy(vendor, &regs[1], 4);
    std::memcpy(vendor + 4, &regs[3], 4);
    std::memcpy(vendor + 8, &regs[2], 4);
    OsVersionInfo version;
    OsGetVersionInfo(&version);

    std::vector<std::string> lines = Lines();
    // Seven fixed report lines, an optional name line, and the line written after the report.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "システムの情報を出力します");
    EXPECT_EQ(lines[1], "\tＺａｖｉｋライブラリ Ver" + std::to_string(ZAVIK_VERSION_MAJOR) + "." +
                            std::to_string(ZAVIK_VERSION_MINOR) + "." + std::to_string(ZAVIK_VERSION_PATCH));
    // A system the release table does not know gets no release name.
    EXPECT_EQ(lines[2], std::string("\tＯＳ  ") + version.systemName + " ( Build " +
                            std::to_string(version.buildNumber) + " " + version.servicePack + " )");
    // Linux is not in the release table, so the code stays 0.
    EXPECT_EQ(g_System.report.osCode, 0);

    // The speed against the time-stamp counter's rate measured here. Both
    // are measurements on a shared machine, so they agree only roughly.
    const std::string speedPrefix = "\tＣＰＵ動作速度：大体";
    // rfind at position 0 can only match at the start, which makes this a prefix check.
    ASSERT_EQ(lines[3].rfind(speedPrefix, 0), 0u) << lines[3];
    double gigahertz = 0;
    char unit[4] = {};
    ASSERT_EQ(std::sscanf(lines[3].c_str() + speedPrefix.size(), "%lf%3s", &gigahertz, unit), 2) << lines[3];
    EXPECT_STREQ(unit, "GHz");
    double measured = MeasuredTimeStampMHz() * 0.001;
    // The band runs from 0.75 to 1.33 times the measurement; with 2.4 GHz measured, anything from
    // 1.8 to about 3.19 passes.
    EXPECT_GT(gigahertz, measured * 0.75) << measured;
    EXPECT_LT(gigahertz, measured * 1.33) << measured;
    EXPECT_EQ(g_System.report.useProcessorCounter, 1);

    EXPECT_EQ(lines[4], "\tＭＭＸ命令を使用します");
    EXPECT_EQ(lines[5], "\tＳＳＥ命令が使用可能です");
    EXPECT_EQ(lines[6], "\tＳＳＥ２命令が使用可能です");
    EXPECT_EQ(lines[7], std::string("\tＣＰＵベンダ：") + vendor);
    size_t next = 8;
    // The name line is written only when the CPU supplies a brand string.
    if (features.brand[0]) {
        EXPECT_EQ(lines[8], std::string("\tＣＰＵ名：") + features.brand);
        next = 9;
    }
    ASSERT_EQ(lines.size(), next + 1);
    EXPECT_EQ(lines[next], "next");  // the indentation is back to 0
}

}  // namespace
