// Reading the PNG pictures capture mode writes (8-bit RGB, no interlace).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

struct PngPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows of R, G, B
    // 0x00RRGGBB of a pixel inside the picture.
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// False for anything but a whole 8-bit RGB PNG with filter 0 rows and
// correct chunk CRCs.
bool ReadPng(const std::string& path, PngPicture* png);

}  // namespace zt
