#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "platform/os/cpuid.h"
#include "platform/os/local_time.h"

namespace {

// Runs the body with TZ set, restoring it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_;
    std::string old_;
};

}  // namespace

TEST(OsLocalTime, ConvertsKnownInstantsInTheLocalZone) {
    struct {
        const char* zone;
        long long seconds;
        OsLocalTime expected;
    } cases[] = {
        {"UTC0", 0, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {"UTC0", 1700000000, {2023, 11, 2, 14, 22, 13, 20, 0}},
        {"JST-9", 1700000000, {2023, 11, 3, 15, 7, 13, 20, 0}},
        {"JST-9", 951782400, {2000, 2, 2, 29, 9, 0, 0, 0}},  // a leap day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        ScopedTimeZone zone(c.zone);
        OsLocalTime t;
        OsLocalTimeFromUnix(c.seconds, &t);
        EXPECT_EQ(t.year, c.expected.year);
        EXPECT_EQ(t.month, c.expected.month);
        EXPECT_EQ(t.dayOfWeek, c.expected.dayOfWeek);
        EXPECT_EQ(t.day, c.expected.day);
        EXPECT_EQ(t.hour, c.expected.hour);
        EXPECT_EQ(t.minute, c.expected.minute);
        EXPECT_EQ(t.second, c.expected.second);
        EXPECT_EQ(t.milliseconds, 0);
    }
}

// The current time against the C library's reading of the same clock in
// the same zone.
static void ExpectNowMatchesTheSystemClock() {
    time_t before = time(nullptr);
    OsLocalTime t;
    OsGetLocalTime(&t);
    time_t after = time(nullptr);
    tm parts{};
    parts.tm_year = t.year - 1900;
    parts.tm_mon = t.month - 1;
    parts.tm_mday = t.day;
    parts.tm_hour = t.hour;
    parts.tm_min = t.minute;
    parts.tm_sec = t.second;
    parts.tm_isdst = -1;
    time_t back = mktime(&parts);
    EXPECT_GE(back, before);
    // time() reads a coarse copy of the clock, which may still show the
    // second before the one the precise clock has reached.
    EXPECT_LE(back, after + 1);
    EXPECT_GE(t.milliseconds, 0);
    EXPECT_LE(t.milliseconds, 999);
    EXPECT_EQ(t.dayOfWeek, parts.tm_wday);
}

// TZ chooses the zone on Linux only; on Windows it is the system's setting.
TEST(OsLocalTime, NowMatchesTheSystemClock) {
    ScopedTimeZone zone("JST-9");
    ExpectNowMatchesTheSystemClock();
}

TEST(OsLocalTime, NowMatchesTheSystemClockInTheMachinesZone) { ExpectNowMatchesTheSystemClock(); }

TEST(OsCpuid, IdentifiesAnX86_64Processor) {
    EXPECT_EQ(OsCpuidSupported(), 1);
    uint32_t regs[4];
    OsCpuid(0, regs);
    EXPECT_GE(regs[0], 1u);
    char vendor[13];
    std::memcpy(vendor, &regs[1], 4);  // EBX, EDX, ECX spell the vendor
    std::memcpy(vendor + 4, &regs[3], 4);
    std::memcpy(vendor + 8, &regs[2], 4);
    vendor[12] = '\0';
    for (char ch : std::string(vendor)) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(ch))) << vendor;
    EXPECT_EQ(std::strlen(vendor), 12u);
    // Every x86-64 processor has MMX, SSE and SSE2 (EDX bits 23, 25, 26).
    OsCpuid(1, regs);
    EXPECT_TRUE(regs[3] & (1u << 23));
    EXPECT_TRUE(regs[3] & (1u << 25));
    EXPECT_TRUE(regs[3] & (1u << 26));
    OsCpuid(0x80000000u, regs);
    EXPECT_GE(regs[0], 0x80000000u);
}
