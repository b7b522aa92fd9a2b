// Decode time per minute of audio: the framework's converter (the file image
// in memory, converted whole as LoadSoundFile does) beside the reference
// tool decoding the same file to /dev/null in the same run (sox for PCM and
// ADPCM, oggdec, mpg123). The tools' figures include starting their
// process (a few milliseconds). Each file is one minute of 44.1 kHz stereo,
// so the time of one iteration is the time per minute. Both are wall-clock
// times, as the tools run in processes of their own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/diag/tracked_memory.h"
#include "framework/file/stream.h"
#include "framework/sound/sound_converter.h"

namespace {

struct SoundFile {
    const char* name;
    const char* file;
    const char* make;        // shell command making file from source.wav
    const char* reference;   // shell command decoding file to /dev/null
};

const SoundFile kFiles[] = {
    {"PCM16", "pcm16.wav", "cp source.wav pcm16.wav", "sox pcm16.wav -t raw /dev/null"},
    {"MSADPCM", "ms.wav", "sox source.wav -e ms-adpcm ms.wav", "sox ms.wav -t raw -b 16 /dev/null"},
    {"IMAADPCM", "ima.wav", "sox source.wav -e ima-adpcm ima.wav", "sox ima.wav -t raw -b 16 /dev/null"},
    {"OggVorbis", "music.ogg", "oggenc -Q -q 4 -o music.ogg source.wav", "oggdec -Q -R -o /dev/null music.ogg"},
    {"MP3", "music.mp3", "lame --quiet -b 160 source.wav music.mp3", "mpg123 -q -s music.mp3 > /dev/null"},
};

std::string g_Directory;

bool Shell(const std::string& command) {
    std::string full = "cd " + g_Directory + " && (" + command + ") >/dev/null 2>&1";
    return std::system(full.c_str()) == 0;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void BM_Framework(benchmark::State& state, const SoundFile* file) {
    std::string image = ReadAll(g_Directory + "/" + file->file);
    int64_t bytes = 0;
    for (auto _ : state) {
        intptr_t stream = OpenMemoryStream(image.data(), int(image.size()));
        SoundConverter converter;
        if (OpenSoundConverter(&converter, &g_MemoryStreamFunctions, stream) != 0) {
            state.SkipWithError("no reader takes the file");
            break;
        }
        WaveFormat format;
        void* pcm = nullptr;
        int size = 0;
        ConvertWholeSound(&converter, &format, &pcm, &size);
        benchmark::DoNotOptimize(pcm);
        TrackedFree(pcm);
        CloseSoundConverter(&converter);
        g_MemoryStreamFunctions.close(stream);
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
}

void BM_Reference(benchmark::State& state, const SoundFile* file) {
    for (auto _ : state)
        if (!Shell(file->reference)) state.SkipWithError("the reference tool failed");
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zavik-bench-sound-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    g_Directory = pattern;
    if (!Shell("sox -R -n -r 44100 -c 2 -b 16 tone.wav synth 60 sine 440 sine 660 && "
               "sox -R -n -r 44100 -c 2 -b 16 noise.wav synth 60 pinknoise vol 0.2 && "
               "sox -R -m tone.wav noise.wav source.wav"))
        return 1;
    for (const SoundFile& file : kFiles) {
        if (!Shell(file.make)) return 1;
        benchmark::RegisterBenchmark((std::string("BM_Framework/") + file.name).c_str(), BM_Framework, &file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_Reference/") + file.name).c_str(), BM_Reference, &file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Shell("rm -f *.wav *.ogg *.mp3");
    rmdir(pattern);
    return 0;
}
