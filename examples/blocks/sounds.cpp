#include "sounds.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zavik/zavik.h"

namespace {

const int kRate = 22050;

// Square wave (or a softer triangle) sweeping from one pitch to another,
// with a short fade at both ends so that it starts and stops without a click.
void AddTone(std::vector<int16_t>* out, double fromHz, double toHz, double seconds, double volume, bool triangle) {
    int count = int(seconds * kRate);
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        double t = double(i) / count;
        phase += (fromHz + (toHz - fromHz) * t) / kRate;
        double cycle = phase - std::floor(phase);
        double wave = triangle ? 4 * std::fabs(cycle - 0.5) - 1 : (cycle < 0.5 ? 1 : -1);
        double fade = std::fmin(1.0, std::fmin(i, count - i) / (0.004 * kRate));
        out->push_back(int16_t(wave * volume * fade * 32767));
    }
}

// A 16-bit mono WAVE file around the samples.
std::vector<uint8_t> WaveImage(const std::vector<int16_t>& samples) {
    auto put32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
    auto put16 = [](uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> image(44 + dataBytes);
    uint8_t* p = image.data();
    std::memcpy(p, "RIFF", 4), put32(p + 4, 36 + dataBytes), std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 16), put16(p + 20, 1), put16(p + 22, 1), put32(p + 24, kRate), put32(p + 28, kRate * 2);
    put16(p + 32, 2), put16(p + 34, 16), std::memcpy(p + 36, "data", 4), put32(p + 40, dataBytes);
    std::memcpy(p + 44, samples.data(), dataBytes);
    return image;
}

int Load(const std::vector<int16_t>& samples, int buffers) {
    std::vector<uint8_t> image = WaveImage(samples);
    return LoadSoundFromMemory(image.data(), int(image.size()), buffers, -1);
}

// Eight bars of a bass line under an arpeggio, 120 beats a minute.
std::vector<int16_t> Tune() {
    const double roots[4] = {110.0, 87.31, 130.81, 98.0};  // A, F, C, G
    const double steps[4] = {1.0, 1.2599, 1.4983, 2.0};    // root, third, fifth, octave
    std::vector<int16_t> bass, lead;
    for (int bar = 0; bar < 8; ++bar) {
        double root = roots[bar % 4];
        for (int beat = 0; beat < 4; ++beat) AddTone(&bass, root, root, 0.5, 0.22, true);
        for (int note = 0; note < 8; ++note) {
            double pitch = root * 4 * steps[(note + bar) % 4];
            AddTone(&lead, pitch, pitch, 0.25, 0.07, false);
        }
    }
    for (size_t i = 0; i < bass.size() && i < lead.size(); ++i) bass[i] = int16_t(bass[i] + lead[i]);
    return bass;
}

}  // namespace

int LoadGameSounds(GameSounds* sounds) {
    std::vector<int16_t> paddle, block, lose, start;
    AddTone(&paddle, 330, 330, 0.06, 0.35, false);
    AddTone(&block, 880, 660, 0.08, 0.30, false);
    AddTone(&lose, 440, 110, 0.45, 0.40, true);
    AddTone(&start, 523, 523, 0.08, 0.3, false);
    AddTone(&start, 659, 659, 0.08, 0.3, false);
    AddTone(&start, 784, 784, 0.12, 0.3, false);
    // Several buffers where a sound may start again before it has ended.
    sounds->paddle = Load(paddle, 2);
    sounds->block = Load(block, 4);
    sounds->lose = Load(lose, 1);
    sounds->start = Load(start, 1);
    sounds->music = Load(Tune(), 1);
    const int all[] = {sounds->paddle, sounds->block, sounds->lose, sounds->start, sounds->music};
    for (int handle : all)
        if (handle == -1) return -1;
    return 0;
}
