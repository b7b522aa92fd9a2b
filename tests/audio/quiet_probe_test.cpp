// Starting the device on SDL's default output: on a machine without a sound
// card, the probe that ends on the dummy driver leaves standard error clean
// of the sound library's own report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/audio/audio.h"
#include "test_support.h"

namespace {

TEST(DeviceStart, TheDefaultOutputProbeKeepsAlsaOffStandardError) {
    if (access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has a sound card";
    // SDL's own choice of driver, as a program started from a shell gets it;
    // the cases after this one in the same process keep the test's driver.
    const char* set = std::getenv("SDL_AUDIODRIVER");
    const std::string testDriver = set ? set : "";
    unsetenv("SDL_AUDIODRIVER");
    static const char* driver = nullptr;
    std::string text = zt::StandardErrorOf([] {
        AudioDevice* device = nullptr;
        if (AudioCreateDevice(&device) != AUDIO_OK) return;
        if (AudioInitialize(device, nullptr) == AUDIO_OK) driver = AudioGetDriverName(device);
        AudioReleaseDevice(device);
    });
    if (!testDriver.empty()) setenv("SDL_AUDIODRIVER", testDriver.c_str(), 1);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}

}  // namespace
