// A 16 MiB mixed corpus built the same way at every benchmark start from what
// the machine has after scripts/install-deps: 4 MiB of text (licence and
// copyright texts), 4 MiB of C headers, 4 MiB of synthesized 16-bit stereo
// PCM audio and 4 MiB of a synthesized 32-bit image. Nothing is downloaded.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corpus {

const size_t PART_SIZE = 4u << 20;

inline void AppendFiles(std::vector<std::string> paths, std::vector<unsigned char>* out, size_t limit) {
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        if (out->size() >= limit) break;
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t take = std::min(bytes.size(), limit - out->size());
        out->insert(out->end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(take));
    }
}

inline std::vector<std::string> FilesBelow(const std::string& root, const std::string& suffix) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code code;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, code), end;
         !code && it != end; it.increment(code)) {
        std::error_code status;
        if (it->is_regular_file(status) && it->path().string().size() >= suffix.size() &&
            it->path().string().compare(it->path().string().size() - suffix.size(), suffix.size(), suffix) == 0)
            paths.push_back(it->path().string());
    }
    return paths;
}

// Text: the common licences, then the copyright files of the installed packages.
inline void AppendText(std::vector<unsigned char>* out) {
    size_t limit = out->size() + PART_SIZE;
    AppendFiles(FilesBelow("/usr/share/common-licenses", ""), out, limit);
    std::vector<std::string> copyrights;
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/doc", code)) {
        std::string path = entry.path().string() + "/copyright";
        std::error_code status;
        if (std::filesystem::is_regular_file(path, status)) copyrights.push_back(path);
    }
    AppendFiles(copyrights, out, limit);
}

inline void AppendCode(std::vector<unsigned char>* out) {
    AppendFiles(FilesBelow("/usr/include", ".h"), out, out->size() + PART_SIZE);
}

struct Random {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double Unit() { return double(Next() & 0xFFFF) / 65536.0; }
};

// A melody of decaying notes with a few harmonics, a bass line and a little
// noise: what recorded music looks like to a byte-oriented compressor.
inline void AppendAudio(std::vector<unsigned char>* out) {
    const double rate = 44100.0;
    const double pi = 3.14159265358979323846;
    Random random{12345};
    size_t frames = PART_SIZE / 4;
    double note = 440.0, bass = 110.0, started = 0.0;
    for (size_t i = 0; i < frames; i++) {
        double t = double(i) / rate;
        if (t - started >= 0.25) {
            started = t;
            note = 220.0 * std::pow(2.0, double(random.Next() % 24) / 12.0);
            if (random.Next() % 4 == 0) bass = 55.0 * std::pow(2.0, double(random.Next() % 12) / 12.0);
        }
        double age = t - started;
        double envelope = std::exp(-age * 6.0);
        double melody = envelope * (std::sin(2 * pi * note * t) + 0.4 * std::sin(4 * pi * note * t) + 0.2 * std::sin(6 * pi * note * t));
        double low = 0.5 * std::sin(2 * pi * bass * t);
        for (int channel = 0; channel < 2; channel++) {
            double pan = channel == 0 ? 0.6 : 0.4;
            double v = (pan * melody + 0.5 * low) * 9000.0 + (random.Unit() - 0.5) * 200.0;
            int16_t s = int16_t(std::max(-32768.0, std::min(32767.0, v)));
            out->push_back(static_cast<unsigned char>(s & 0xFF));
            out->push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
        }
    }
}

// A 1024 x 1024 BGRA picture: gradients, flat shapes, a photo-like noisy area
// and a tiled pattern.
inline void AppendImage(std::vector<unsigned char>* out) {
    const int size = 1024;
    Random random{777};
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            int r = x / 4, g = y / 4, b = (x + y) / 8;
            int dx = x - 300, dy = y - 300;
            if (dx * dx + dy * dy < 150 * 150) r = 230, g = 40, b = 40;
            if (x > 600 && x < 900 && y > 100 && y < 350) r = 30, g = 30, b = 200;
            if (y >= 512 && x < 512) {
                int n = int(random.Next() % 48);
                r = (x / 2 + n) & 0xFF;
                g = (y / 3 + n) & 0xFF;
                b = (128 + n) & 0xFF;
            }
            if (y >= 768 && x >= 512) {
                int tile = ((x / 16) + (y / 16)) % 3;
                r = tile * 80, g = 255 - tile * 60, b = 100;
            }
            out->push_back(static_cast<unsigned char>(b));
            out->push_back(static_cast<unsigned char>(g));
            out->push_back(static_cast<unsigned char>(r));
            out->push_back(255);
        }
    }
}

inline std::vector<unsigned char> MakeMixedCorpus() {
    std::vector<unsigned char> data;
    data.reserve(4 * PART_SIZE);
    AppendText(&data);
    AppendCode(&data);
    AppendAudio(&data);
    AppendImage(&data);
    return data;
}

}  // namespace corpus
