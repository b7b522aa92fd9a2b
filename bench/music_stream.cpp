// Streaming a long Ogg Vorbis or MP3 file: the music worker's decode path
// (the file read through the file access table, the converter, a block of
// 4096 frames at a time) over a 60-minute track and, as its peer in the same
// run, a 1-minute one. For each it prints the processor time of the whole process
// (all threads) as a share of one core over the track's length, how far
// resident memory rose above what it was before the file was opened and how
// long the opening took (PlayMusic's wait on the caller's thread); then
// the 60-minute track's figures beside the 1-minute one's: memory that
// stays constant whatever the length grows alike for both.
// The tracks are made once with sox, oggenc and lame into music_bench/ in
// the working directory (encoding a long one takes a minute or two).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "framework/sound/music_source.h"

namespace {

struct Track {
    const char* name;
    int minutes;
    const char* encoder;  // reads WAVE on its input, writes the file named last
};

const char* const kOgg = "oggenc -Q -q 3 - -o";
const char* const kMp3 = "lame --quiet -b 128 -";
const Track kTracks[] = {{"music_bench/minute.ogg", 1, kOgg},
                         {"music_bench/hour.ogg", 60, kOgg},
                         {"music_bench/minute.mp3", 1, kMp3},
                         {"music_bench/hour.mp3", 60, kMp3}};
const int kTrackCount = int(sizeof kTracks / sizeof kTracks[0]);

struct Figures {
    double coreShare;    // processor seconds per second of music
    double growthBytes;  // resident memory above the start
};

Figures g_Figures[kTrackCount];

bool MakeTrack(const Track& track) {
    if (std::ifstream(track.name).good()) return true;
    std::string seconds = std::to_string(track.minutes * 60);
    std::string name = track.name;
    std::string command = "mkdir -p music_bench && sox -R -n -r 44100 -c 2 -b 16 -t wav - synth " + seconds +
                          " sine 440 sine 660 pinknoise vol 0.5 2>/dev/null | " + track.encoder + " " + name +
                          ".part && mv " + name + ".part " + name;
    return std::system(command.c_str()) == 0;
}

double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double WallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

void BM_StreamDecode(benchmark::State& state) {
    const int which = int(state.range(0));
    const Track& track = kTracks[which];
    if (!MakeTrack(track)) {
        state.SkipWithError("sox, oggenc or lame could not make the track");
        return;
    }
    std::vector<uint8_t> block(4096 * 4);
    // The libraries' first use (tables, heap arenas) is no growth of the
    // stream's: one block is read before the measurement.
    MusicSource warm;
    if (OpenMusicSource(&warm, track.name) == 0) {
        ReadMusicSource(&warm, block.data(), 4096, -1);
        CloseMusicSource(&warm);
    }
    for (auto _ : state) {
        double startBytes = ResidentBytes(), peakBytes = startBytes;
        double startSeconds = ProcessSeconds();
        MusicSource source;
        // PlayMusic opens the file on the caller's thread: the frame loop waits this long.
        double openStart = WallSeconds();
        if (OpenMusicSource(&source, track.name) != 0) {
            state.SkipWithError("the track does not open");
            return;
        }
        double openSeconds = WallSeconds() - openStart;
        int64_t frames = 0;
        for (int blocks = 0;; ++blocks) {
            int got = ReadMusicSource(&source, block.data(), 4096, -1);
            frames += got;
            if (blocks % 64 == 0) peakBytes = std::max(peakBytes, ResidentBytes());
            if (got < 4096) break;
        }
        peakBytes = std::max(peakBytes, ResidentBytes());
        CloseMusicSource(&source);
        double seconds = ProcessSeconds() - startSeconds;
        double length = double(frames) / 44100.0;
        g_Figures[which] = {seconds / length, peakBytes - startBytes};
        state.SetLabel(track.name);
        state.counters["music_s"] = length;
        state.counters["open_ms"] = 1000 * openSeconds;
        state.counters["core_share_pct"] = 100 * seconds / length;
        state.counters["rss_growth_MB"] = (peakBytes - startBytes) / (1 << 20);
    }
}
BENCHMARK(BM_StreamDecode)
    ->DenseRange(0, kTrackCount - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int format = 0; format + 1 < kTrackCount; format += 2) {
        const Figures& minute = g_Figures[format];
        const Figures& hour = g_Figures[format + 1];
        if (hour.coreShare <= 0 || minute.coreShare <= 0) continue;
        std::printf(
            "%s: decoding takes %.3f%% of one core (goal under 2%%), resident memory grew %.2f MB "
            "(goal under 4 MB)\n",
            kTracks[format + 1].name, 100 * hour.coreShare, hour.growthBytes / (1 << 20));
        std::printf("against the 1-minute track: core share x%.2f, memory growth %.2f MB vs %.2f MB\n",
                    hour.coreShare / minute.coreShare, hour.growthBytes / (1 << 20), minute.growthBytes / (1 << 20));
    }
    return 0;
}
