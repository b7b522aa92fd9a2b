// Writes the sound test's "TestSound.wav": a few seconds of tones, 44.1 kHz,
// 16-bit stereo PCM. Usage: zavik_tonegen OUT.wav [seconds]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

static void Put16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

static void Put32(std::vector<unsigned char>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.wav [seconds]\n", argv[0]);
        return 2;
    }
    const int rate = 44100, channels = 2, seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (seconds < 1 || seconds > 600) {
        std::fprintf(stderr, "seconds must be 1 to 600\n");
        return 2;
    }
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
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
        std::perror(argv[1]);
        return 1;
    }
    std::fclose(out);
    return 0;
}
