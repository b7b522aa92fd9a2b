// Cost of the sound device's mix: 64 playing 22.05 kHz mono buffers
// resampled to a 44.1 kHz stereo output, as a share of one core (the time
// to mix a block over the time the block lasts). Goal: at most 2%.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/audio/audio_internal.h"
#include "platform/os/clock.h"

namespace {

const MixFormat kOutput = {2, 16, 44100};
const int kBlockFrames = 1024;

struct Voices {
    std::vector<std::vector<uint8_t>> data;
    std::vector<MixVoice> voices;
    std::vector<MixVoice*> pointers;

    Voices(int count, uint16_t channels, uint32_t rate) : data(size_t(count)), voices(size_t(count)) {
        for (int v = 0; v < count; ++v) {
            // Two seconds of a different tone per voice, looping.
            std::vector<uint8_t>& bytes = data[size_t(v)];
            uint32_t frames = rate * 2;
            bytes.resize(size_t(frames) * channels * 2);
            for (size_t i = 0; i < bytes.size() / 2; ++i) {
                int16_t s = int16_t((int(i) * (v + 3) * 37) % 8000 - 4000);
                bytes[2 * i] = uint8_t(s & 0xFF);
                bytes[2 * i + 1] = uint8_t(s >> 8);
            }
            MixVoice& voice = voices[size_t(v)];
            voice = {};
            voice.data = bytes.data();
            voice.frames = frames;
            voice.channels = channels;
            voice.bits = 16;
            voice.rate = rate;
            voice.position = uint64_t(uint32_t(v) * 997 % frames) << 32;
            voice.playing = 1;
            voice.looping = 1;
            ResetMixGains(&voice);
        }
        for (MixVoice& voice : voices) pointers.push_back(&voice);
    }
};

void Mix(benchmark::State& state, uint16_t channels, uint32_t rate) {
    Voices voices(int(state.range(0)), channels, rate);
    std::vector<int16_t> out(kBlockFrames * 2);
    for (auto _ : state) {
        MixVoices(voices.pointers.data(), int(voices.pointers.size()), &kOutput, out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlockFrames);
}

void BM_Mix22kMono(benchmark::State& state) { Mix(state, 1, 22050); }
void BM_Mix44kStereo(benchmark::State& state) { Mix(state, 2, 44100); }
BENCHMARK(BM_Mix22kMono)->Arg(1)->Arg(64);
BENCHMARK(BM_Mix44kStereo)->Arg(64);

double ThreadCpuSeconds(void) {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The goal figure over many blocks: processor time of this thread (what the
// mix costs), and wall time (what it costs on this machine's load today).
void PrintCoreShare(void) {
    Voices voices(64, 1, 22050);
    std::vector<int16_t> out(kBlockFrames * 2);
    const int blocks = 4000;
    double cpuStart = ThreadCpuSeconds();
    int64_t start = OsPerformanceCounter();
    for (int i = 0; i < blocks; ++i) {
        MixVoices(voices.pointers.data(), 64, &kOutput, out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    double wall = double(OsPerformanceCounter() - start) / double(OsPerformanceFrequency());
    double cpu = ThreadCpuSeconds() - cpuStart;
    double played = double(blocks) * kBlockFrames / kOutput.rate;
    std::printf("64 voices, 22.05 kHz mono to 44.1 kHz stereo: %.2f%% of one core in processor time, %.2f%% in "
                "wall time (goal: at most 2%%)\n",
                100.0 * cpu / played, 100.0 * wall / played);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintCoreShare();
    return 0;
}
