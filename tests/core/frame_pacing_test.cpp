// The frame clock's arithmetic with times handed in: frame lengths, the
// waits that keep a rate, no catching up after a late frame, and no wait
// without a rate.
#include <gtest/gtest.h>

#include "framework/core/frame_pacing.h"

namespace {

const int64_t kMs = 1000000;

struct PresentStep {
    int64_t arrives;        // when the program calls PresentScreen, ns
    int64_t expectedDelay;  // how long the present waits
    int expectedFrameUs;    // the frame length read after it
};

struct PacingCase {
    const char* name;
    int rate;
    PresentStep steps[4];
};

const PacingCase kCases[] = {
    // 50 per second: 20 ms apart however fast the program draws.
    {"FastProgramIsHeldToTheRate", 50,
     {{1000 * kMs, 0, 0}, {1005 * kMs, 15 * kMs, 20000}, {1021 * kMs, 19 * kMs, 20000}, {1041 * kMs, 19 * kMs, 20000}}},
    // A present a little late: the next is still due on the old beat.
    {"SlightlyLateKeepsTheBeat", 50,
     {{1000 * kMs, 0, 0}, {1025 * kMs, 0, 25000}, {1030 * kMs, 10 * kMs, 15000}, {1060 * kMs, 0, 20000}}},
    // More than a period late: counted afresh from there, no rush of frames.
    {"FarBehindStartsAfresh", 50,
     {{1000 * kMs, 0, 0}, {1100 * kMs, 0, 100000}, {1105 * kMs, 15 * kMs, 20000}, {1125 * kMs, 15 * kMs, 20000}}},
    // No rate: never waits, the lengths are measured all the same.
    {"NoRateNeverWaits", 0,
     {{1000 * kMs, 0, 0}, {1001 * kMs, 0, 1000}, {1034 * kMs, 0, 33000}, {1035 * kMs, 0, 1000}}},
};

void PrintTo(const PacingCase& c, std::ostream* out) { *out << c.name; }

class FramePacingCase : public ::testing::TestWithParam<PacingCase> {};

TEST_P(FramePacingCase, WaitsAndFrameLengths) {
    const PacingCase& c = GetParam();
    FramePacing pacing = {};
    pacing.rate = c.rate;
    int index = 0;
    for (const PresentStep& step : c.steps) {
        int64_t delay = FramePacingDelay(&pacing, step.arrives);
        EXPECT_EQ(delay, step.expectedDelay) << "present " << index;
        FramePacingPresented(&pacing, step.arrives + delay);
        EXPECT_EQ(pacing.frameMicroseconds, step.expectedFrameUs) << "present " << index;
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePacingCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });

TEST(FramePacing, ARateSetMidwayPacesFromTheNextPresent) {
    FramePacing pacing = {};
    FramePacingPresented(&pacing, 1000 * kMs);
    pacing.rate = 100;
    // No beat yet: the first paced present goes at once and sets the beat.
    EXPECT_EQ(FramePacingDelay(&pacing, 1001 * kMs), 0);
    FramePacingPresented(&pacing, 1001 * kMs);
    EXPECT_EQ(FramePacingDelay(&pacing, 1002 * kMs), 9 * kMs);
}

}  // namespace
