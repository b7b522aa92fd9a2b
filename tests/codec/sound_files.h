// Sound files for the decoding tests: made with sox, oggenc and lame in the
// test's directory, decoded by those tools for comparison, and read apart
// into their RIFF chunks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_support.h"

namespace sf {

// Runs a shell command with its output kept out of the test's; true when it
// ended with 0.
inline bool Run(const std::string& command) {
    std::string quiet = "(" + command + ") >/dev/null 2>&1";
    return std::system(quiet.c_str()) == 0;
}

// A chord with a little noise, so that every bit of the samples takes part.
// The length is sox's: seconds, or a sample count ending in "s".
inline std::string MakeSource(const std::string& name, int rate, int channels, int bits = 16,
                              const std::string& length = "2") {
    std::string shape = " -b " + std::to_string(bits) + " -r " + std::to_string(rate) + " -c " +
                        std::to_string(channels) + " ";
    std::string synth = " synth " + length;
    bool made = Run("sox -R -n" + shape + name + ".tone.wav" + synth + " sine 440 sine 660 vol 0.7") &&
                Run("sox -R -n" + shape + name + ".noise.wav" + synth + " whitenoise vol 0.1") &&
                Run("sox -R -m " + name + ".tone.wav " + name + ".noise.wav" + shape + name);
    EXPECT_TRUE(made) << name;
    return name;
}

// The 16-bit little-endian PCM sox makes of a file (no dither).
inline std::string SoxPcm(const std::string& path) {
    std::string out = path + ".sox.raw";
    EXPECT_TRUE(Run("sox -R -D " + path + " -t raw -e signed -b 16 -L " + out)) << path;
    return zt::ReadFileBytes(out);
}

inline uint32_t Le32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

inline std::string Le32Bytes(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; i++) out[i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

inline std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id + Le32Bytes(uint32_t(body.size())) + body;
    if (body.size() & 1) out += '\0';
    return out;
}

inline std::string Riff(const std::string& chunks) {
    return "RIFF" + Le32Bytes(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

// The body of the first chunk with this id, or "" when there is none.
inline std::string FindChunk(const std::string& wave, const std::string& id) {
    size_t at = 12;
    while (at + 8 <= wave.size()) {
        uint32_t size = Le32(wave, at + 4);
        if (wave.compare(at, 4, id) == 0) return wave.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return "";
}

// Rewrites a plain 16-, 24- or 32-bit PCM or float file into the extensible
// format with the same samples.
inline std::string ToExtensible(const std::string& wave, int subFormatTag) {
    std::string format = FindChunk(wave, "fmt ").substr(0, 16);
    format[0] = char(0xFE);
    format[1] = char(0xFF);
    std::string extra;
    extra += std::string("\x16\x00", 2);
    extra += format.substr(14, 2);                       // valid bits = container bits
    extra += Le32Bytes(0);                               // no channel mask
    extra += char(subFormatTag);
    extra += std::string("\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 15);
    return Riff(Chunk("fmt ", format + extra) + Chunk("data", FindChunk(wave, "data")));
}

// An MP3 of MPEG-1 Layer III frames (as lame writes at 32 to 48 kHz) with
// `count` bytes from `from` on overwritten, frame headers left whole: the
// damage a decoder cannot see from the frame chain.
inline std::string DamagePastHeaders(std::string mp3, size_t from, size_t count) {
    static const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRates[4] = {44100, 48000, 32000, 0};
    size_t at = mp3.find(std::string("\xFF\xFB", 2));
    while (at + 4 <= mp3.size() && uint8_t(mp3[at]) == 0xFF) {
        int bitrate = kBitrates[uint8_t(mp3[at + 2]) >> 4], rate = kRates[(uint8_t(mp3[at + 2]) >> 2) & 3];
        if (bitrate == 0 || rate == 0) break;
        size_t next = at + size_t(144 * bitrate * 1000 / rate + ((uint8_t(mp3[at + 2]) >> 1) & 1));
        for (size_t i = at + 4; i < next && i < mp3.size(); ++i)
            if (i >= from && i < from + count) mp3[i] = char(i * 131 + 7);
        at = next;
    }
    return mp3;
}

// Where two sample streams first differ, for a readable failure.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return "first difference at byte " + std::to_string(i);
    return a.size() == b.size() ? "same" : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

}  // namespace sf
