// What the tests of programs built against the installed framework share.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "png_file.h"
#include "test_support.h"

namespace pkg {

// Runs a shell command with its output in output.txt; its exit code.
inline int Shell(const std::string& command) {
    int status = std::system((command + " > output.txt 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

inline std::string ShellOutput() { return zt::ReadFileBytes("output.txt"); }

// Installs the build tree into DIR/prefix and configures and builds the
// example folder examples/NAME against it into DIR/NAME; 0 on success.
inline int BuildExample(const std::string& dir, const std::string& name) {
    if (Shell("cmake --install " + zt::BuildDir() + " --prefix " + dir + "/prefix") != 0) return -1;
    return Shell("cmake -S " ZAVIK_SOURCE_DIR "/examples/" + name + " -B " + dir + "/" + name +
                 " -DCMAKE_PREFIX_PATH=" + dir + "/prefix -DCMAKE_CXX_FLAGS='" ZAVIK_PACKAGE_CXX_FLAGS
                 "' && cmake --build " + dir + "/" + name);
}

// How many pixels within a rectangle are within 24 (summed over the three
// channels) of a color.
inline int CountNear(const zt::PngPicture& picture, uint32_t color, int left = 0, int top = 0, int right = 1 << 30,
                     int bottom = 1 << 30) {
    auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
    int count = 0;
    for (int y = top; y < bottom && y < int(picture.height); ++y) {
        for (int x = left; x < right && x < int(picture.width); ++x) {
            uint32_t pixel = picture.at(x, y);
            int distance = 0;
            for (int shift : {0, 8, 16}) distance += std::abs(channel(pixel, shift) - channel(color, shift));
            count += distance < 24;
        }
    }
    return count;
}

// How many pixels within a rectangle have a red level from low to high.
inline int CountRedLevel(const zt::PngPicture& picture, int low, int high, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom && y < int(picture.height); ++y) {
        for (int x = left; x < right && x < int(picture.width); ++x) {
            int red = int(picture.at(x, y) >> 16);
            count += red >= low && red <= high;
        }
    }
    return count;
}

// The number of 16-bit samples of a captured WAVE file louder than a level.
inline int LoudSamples(const std::string& wavePath, int level) {
    std::string audio = zt::ReadFileBytes(wavePath);
    int loud = 0;
    for (size_t i = 44; i + 1 < audio.size(); i += 2) {
        loud += std::abs(int16_t(uint8_t(audio[i]) | audio[i + 1] << 8)) > level;
    }
    return loud;
}

}  // namespace pkg
