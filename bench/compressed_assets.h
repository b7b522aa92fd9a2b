// Game assets that are already compressed, made at every benchmark start with
// what scripts/install-deps installs: 20 seconds of synthesized music as Ogg
// Vorbis (sox, oggenc) and as MP3 (lame), and the mixed corpus's 1024 x 1024
// picture as PNG (libpng) and as JPEG (libjpeg). One member per file.
#pragma once

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mixed_corpus.h"

namespace assets {

// Reads the whole file as bytes; a path that cannot be opened gives an empty vector, because the
// stream reads nothing.
inline std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The Ogg and MP3 files, or none when a tool is missing.
inline std::vector<std::vector<unsigned char>> MakeSounds() {
    // The process id in the name keeps two benchmark runs started at once from writing into the
    // same directory.
    std::string dir = "/tmp/zavik_bench_assets." + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // The steps are joined with &&, so the status is zero only when sox, oggenc and lame all
    // succeed; the WAV is 20 seconds of 44.1 kHz, stereo, 16-bit sound.
    std::string command = "sox -n -r 44100 -c 2 -b 16 " + dir +
                          "/a.wav synth 20 pluck 220 synth 20 sine fmod 3 vol 0.5 > /dev/null 2>&1 && oggenc -Q -q 5 " +
                          dir + "/a.wav -o " + dir + "/a.ogg && lame --quiet -b 192 " + dir + "/a.wav " + dir +
                          "/a.mp3";
    std::vector<std::vector<unsigned char>> files;
    // On any failure files stays empty, so MakeAssets returns only the two pictures.
    if (std::system(command.c_str()) == 0) files = {ReadFile(dir + "/a.ogg"), ReadFile(dir + "/a.mp3")};
    std::filesystem::remove_all(dir);
    return files;
}

inline std::vector<unsigned char> Picture() {
    std::vector<unsigned char> bgra;
    corpus::AppendImage(&bgra);
    return bgra;
}

inline std::vector<unsigned char> MakePng(const std::vector<unsigned char>& bgra) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 1024;
    image.height = 1024;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only stores the needed size; the second writes into a buffer
    // of that size. Either failure yields an empty vector.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr)) return {};
    std::vector<unsigned char> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, bgra.data(), 0, nullptr)) return {};
    png.resize(size);
    return png;
}

inline std::vector<unsigned char> MakeJpeg(const std::vector<unsigned char>& bgra) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets bytes and size as it writes; the bytes are
    // copied out before the buffer is freed.
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = 1024;
    info.image_height = 1024;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(1024 * 3);
    while (info.next_scanline < info.image_height) {
        // Picture rows are 1024 pixels of 4 bytes, so row 2 starts at byte 8192.
        const unsigned char* from = &bgra[size_t(info.next_scanline) * 1024 * 4];
        for (int x = 0; x < 1024; x++) {
            // B, G, R, A at bytes 4x to 4x+3 become R, G, B at 3x to 3x+2; alpha is dropped.
            row[size_t(x) * 3] = from[x * 4 + 2];
            row[size_t(x) * 3 + 1] = from[x * 4 + 1];
            row[size_t(x) * 3 + 2] = from[x * 4];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<unsigned char> jpeg(bytes, bytes + size);
    jpeg_destroy_compress(&info);
    std::free(bytes);
    return jpeg;
}

// Two sound files or none come first, so the result has 4 or 2 entries and the pictures' indices
// shift with it.
inline std::vector<std::vector<unsigned char>> MakeAssets() {
    std::vector<std::vector<unsigned char>> files = MakeSounds();
    std::vector<unsigned char> picture = Picture();
    files.push_back(MakePng(picture));
    files.push_back(MakeJpeg(picture));
    return files;
}

}  // namespace assets
