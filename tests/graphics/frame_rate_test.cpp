// The frame rate on a running screen: PresentScreen waits until the next
// frame is due, the frame time measures from one PresentScreen to the next
// (the framework's own repaints are not frames), and bad rates are refused.
#include <gtest/gtest.h>

#include "framework/graphics/screen_control.h"
#include "graphics_test_support.h"
#include "zavik/zavik.h"

namespace {

// The rate is kept across starts: each test leaves it unpaced.
struct RateReset {
    ~RateReset() { SetFrameRate(0); }
};

TEST(FrameRate, PresentsArePacedAndRepaintsAreNotFrames) {
    RateReset reset;
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    ASSERT_EQ(SetFrameRate(20), 0);
    EXPECT_EQ(GetFrameRate(), 20);
    ASSERT_EQ(PresentScreen(), 0);
    ASSERT_EQ(PresentScreen(), 0);
    // The second present waited for its due time, 50 ms after the first.
    int paced = GetFrameTime();
    EXPECT_GE(paced, 50000);
    EXPECT_EQ(ShowScreenNow(), 0);
    EXPECT_EQ(GetFrameTime(), paced);
    // Each later frame falls due a period after the one before was due, so
    // one frame may come short by what the last ran over, but two together
    // span two periods (less a microsecond each lost to rounding).
    ASSERT_EQ(PresentScreen(), 0);
    EXPECT_GE(paced + GetFrameTime(), 2 * 50000 - 1);
    EXPECT_EQ(SetFrameRate(0), 0);
    EXPECT_EQ(GetFrameRate(), 0);
}

TEST(FrameRate, RatesOutsideTheRangeAreRefused) {
    RateReset reset;
    StartedGraphics graphics;
    ASSERT_EQ(graphics.initResult, 0);
    ASSERT_EQ(SetFrameRate(60), 0);
    for (int rate : {-1, 1001, 1 << 30}) {
        EXPECT_EQ(SetFrameRate(rate), -1) << rate;
        EXPECT_EQ(GetFrameRate(), 60) << rate;
    }
    EXPECT_EQ(SetFrameRate(1000), 0);
}

}  // namespace
