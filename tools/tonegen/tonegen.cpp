// Writes the sound test's "TestSound.wav": a few seconds of tones, 44.1 kHz,
// 16-bit stereo PCM. Usage: zavik_tonegen OUT.wav [SECONDS]
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/termination.h"

static void Put16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

static void Put32(std::vector<unsigned char>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

static const char kUsage[] =
    "usage: zavik_tonegen OUT.wav [SECONDS]\n"
    "writes SECONDS (1 to 600, 5 by default) of rising tones, 44.1 kHz 16-bit stereo PCM\n";

// Wrong arguments: a line that says what, the usage, exit code 2.
static int UsageError(const char* what) {
    std::fprintf(stderr, "zavik_tonegen: %s\n%s", what, kUsage);
    return 2;
}

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2 || argc > 3) return UsageError("wrong number of arguments");
    // An option-like name is a mistyped option, not a file to create.
    if (argv[1][0] == '-') return UsageError("unknown option");
    char* end = nullptr;
    const long asked = argc > 2 ? std::strtol(argv[2], &end, 10) : 5;
    if ((argc > 2 && (end == argv[2] || *end != '\0')) || asked < 1 || asked > 600)
        return UsageError("SECONDS must be a whole number from 1 to 600");
    const int rate = 44100, channels = 2, seconds = int(asked);
    const uint32_t dataBytes = static_cast<uint32_t>(rate) * seconds * channels * 2;
    std::vector<unsigned char> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    Put32(header, 36 + dataBytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(header, 16);
    Put16(header, 1);
    Put16(header, channels);
    Put32(header, rate);
    Put32(header, rate * channels * 2);
    Put16(header, channels * 2);
    Put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    Put32(header, dataBytes);

    // SIGTERM and SIGINT end the work after the second being written: the
    // file goes, since half a file would pass for a whole one.
    OsWatchTermination();
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "zavik_tonegen: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    // One note a second rising through a major chord, each with a short fade
    // at both ends so the steps do not click; the right channel a fifth up.
    const double notes[] = {261.63, 329.63, 392.00, 523.25, 659.25};
    std::vector<unsigned char> data;
    for (int second = 0; second < seconds && written && OsTerminationRequest() == 0; ++second) {
        data.clear();
        for (int frame = 0; frame < rate; ++frame) {
            uint32_t i = static_cast<uint32_t>(second) * rate + frame;
            double t = static_cast<double>(i) / rate;
            double within = t - second;
            double envelope = std::fmin(1.0, std::fmin(within, 1.0 - within) * 20.0);
            double left = notes[second % 5];
            double right = left * 1.5;
            double l = 0.4 * envelope * std::sin(2.0 * M_PI * left * t);
            double r = 0.3 * envelope * std::sin(2.0 * M_PI * right * t);
            Put16(data, static_cast<unsigned>(static_cast<int16_t>(l * 32767.0)) & 0xFFFF);
            Put16(data, static_cast<unsigned>(static_cast<int16_t>(r * 32767.0)) & 0xFFFF);
        }
        written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    }
    const bool closed = std::fclose(out) == 0;
    if (int request = OsTerminationRequest()) {
        std::remove(argv[1]);
        return OsTerminationExitCode(request);
    }
    if (!closed || !written) {
        std::fprintf(stderr, "zavik_tonegen: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
