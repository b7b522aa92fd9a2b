// Writes the sound test's "TestSound.wav": a few seconds of tones, 44.1 kHz,
// 16-bit stereo PCM. Usage: zavik_tonegen OUT.wav [SECONDS]
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    // One note a second rising through a major chord, each with a short fade
    // at both ends so the steps do not click; the right channel a fifth up.
    const double notes[] = {261.63, 329.63, 392.00, 523.25, 659.25};
    const uint32_t frames = static_cast<uint32_t>(rate) * seconds;
    std::vector<unsigned char> data;
    data.reserve(frames * channels * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        int second = static_cast<int>(i / rate);
        double within = t - second;
        double envelope = std::fmin(1.0, std::fmin(within, 1.0 - within) * 20.0);
        double left = notes[second % 5];
        double right = left * 1.5;
        double l = 0.4 * envelope * std::sin(2.0 * M_PI * left * t);
        double r = 0.3 * envelope * std::sin(2.0 * M_PI * right * t);
        Put16(data, static_cast<unsigned>(static_cast<int16_t>(l * 32767.0)) & 0xFFFF);
        Put16(data, static_cast<unsigned>(static_cast<int16_t>(r * 32767.0)) & 0xFFFF);
    }
    std::vector<unsigned char> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    Put32(file, static_cast<uint32_t>(36 + data.size()));
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, channels);
    Put32(file, rate);
    Put32(file, rate * channels * 2);
    Put16(file, channels * 2);
    Put16(file, 16);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Put32(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());

    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "zavik_tonegen: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "zavik_tonegen: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
