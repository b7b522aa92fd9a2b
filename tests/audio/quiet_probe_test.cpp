// Starting the device on SDL's default output: on a machine without a sound
// card, the probe that ends on the dummy driver leaves standard error clean
// of the sound library's own report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/audio.h"

namespace {

// Runs start-up with standard error going into a file; gives what was written.
std::string StandardErrorOf(void (*start)()) {
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    FILE* capture = std::tmpfile();
    if (saved < 0 || capture == nullptr) return "(cannot capture standard error)";
    dup2(fileno(capture), STDERR_FILENO);
    start();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, capture)) > 0) text.append(buffer, n);
    std::fclose(capture);
    return text;
}

TEST(DeviceStart, TheDefaultOutputProbeKeepsAlsaOffStandardError) {
    if (access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has a sound card";
    // SDL's own choice of driver, as a program started from a shell gets it.
    unsetenv("SDL_AUDIODRIVER");
    static const char* driver = nullptr;
    std::string text = StandardErrorOf([] {
        AudioDevice* device = nullptr;
        if (AudioCreateDevice(&device) != AUDIO_OK) return;
        if (AudioInitialize(device, nullptr) == AUDIO_OK) driver = AudioGetDriverName(device);
        AudioReleaseDevice(device);
    });
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}

}  // namespace
