// zvsound: shows which reader takes a sound file and the PCM the framework
// delivers, writes that PCM to a WAVE file, or plays it through the sound
// device: loaded whole as a sound handle, or streamed as music (decoded
// while it plays) when it is long, loops or is asked to stream. Files are
// read like the framework reads them: from disk, or from an archive
// standing for a directory of the path.
//   zvsound info FILE
//   zvsound decode FILE OUT.wav
//   zvsound play [--volume V] [--loop N] [--stream] FILE
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/diag/tracked_memory.h"
#include "framework/file/file_image.h"
#include "framework/file/full_path.h"
#include "framework/file/held_archive.h"
#include "framework/file/stream.h"
#include "framework/sound/music_source.h"
#include "framework/sound/sound_converter.h"
#include "framework/sound/sound_device.h"
#include "framework/sound/sound_file_loading.h"
#include "framework/sound/sound_handles.h"
#include "framework/sound/sound_system.h"
#include "platform/os/sleep.h"
#include "platform/os/termination.h"
#include "zavik/zavik.h"

static int Fail(const std::string& message) {
    std::fprintf(stderr, "zvsound: %s\n", message.c_str());
    return 1;
}

static const char* TagName(int tag) {
    switch (tag) {
    case OS_WAVE_FORMAT_PCM: return "PCM";
    case OS_WAVE_FORMAT_ADPCM: return "MS ADPCM";
    case OS_WAVE_FORMAT_IEEE_FLOAT: return "IEEE float";
    case OS_WAVE_FORMAT_ALAW: return "A-law";
    case OS_WAVE_FORMAT_MULAW: return "mu-law";
    case OS_WAVE_FORMAT_IMA_ADPCM: return "IMA ADPCM";
    case OS_WAVE_FORMAT_MPEGLAYER3: return "MPEG Layer-3";
    case OS_WAVE_FORMAT_EXTENSIBLE: return "extensible";
    default: return "unknown";
    }
}

struct Decoded {
    std::string reader;
    WaveFormat format;
    std::string pcm;
};

// The reason a sound no buffer takes does not load, as the framework
// refuses it: one line, exit code 1; 0 for a size a buffer takes.
static int SizeProblem(int64_t bytes, const char* path) {
    switch (SoundDataSizeProblem(bytes)) {
    case SOUND_DATA_EMPTY: return Fail(std::string("the sound of ") + path + " is empty");
    case SOUND_DATA_TOO_SMALL:
        return Fail(std::string("the sound of ") + path + " is shorter than a sound buffer takes (" +
                    std::to_string(bytes) + " bytes)");
    case SOUND_DATA_TOO_LARGE:
        return Fail(std::string("the sound of ") + path + " is larger than a sound buffer holds (" +
                    std::to_string(bytes) + " bytes)");
    default: return 0;
    }
}

// The PCM ConvertWholeSound would give, read in pieces so that a
// termination request ends the work between two of them. 1 when it was
// interrupted.
static int ReadWholeSound(SoundConverter* converter, int64_t room, std::string* pcm) {
    const int64_t piece = 1 << 20;
    while (int64_t(pcm->size()) < room) {
        if (OsTerminationRequest() != 0) return 1;
        int want = int(room - int64_t(pcm->size()) < piece ? room - int64_t(pcm->size()) : piece);
        size_t at = pcm->size();
        pcm->resize(at + size_t(want));
        int got = ReadConvertedSound(converter, pcm->data() + at, want);
        pcm->resize(at + size_t(got));
        if (got < want) break;
    }
    return 0;
}

// Decodes a file the way LoadSoundFile does, without a sound device, and
// refuses what LoadSoundFile refuses. 0, 1 after the line saying why, or
// the exit code of a termination request.
static int DecodeFile(const char* path, Decoded* out) {
    void* image = nullptr;
    int size = 0;
    if (LoadFileImage(path, &image, &size) != 0) {
        char held[FULL_PATH_SIZE + 8];
        if (FindHeldArchive(path, held))
            return Fail(std::string("cannot read ") + path + ": " + held +
                        " is held by another program (a running game?); close it and try again");
        return Fail(std::string("cannot read ") + path);
    }
    intptr_t stream = OpenMemoryStream(image, size);
    SoundConverter converter;
    if (stream == 0 || OpenSoundConverter(&converter, &g_MemoryStreamFunctions, stream) != 0) {
        if (stream != 0) g_MemoryStreamFunctions.close(stream);
        TrackedFree(image);
        return Fail(std::string("no reader takes ") + path);
    }
    if (converter.kind == SOUND_KIND_PCM) out->reader = "RIFF WAVE PCM";
    else if (converter.kind == SOUND_KIND_VORBIS) out->reader = "Ogg Vorbis";
    else if (converter.totalSamples >= 0) out->reader = "MPEG audio";
    else out->reader = std::string("RIFF WAVE ") + TagName(converter.sourceFormat->formatTag);
    out->format = converter.outputFormat;
    int64_t stated = StatedSoundLength(&converter);
    int64_t room = EstimateConvertedSound(&converter);
    int result;
    if (SoundDataSizeProblem(stated) == SOUND_DATA_TOO_LARGE) result = SizeProblem(stated, path);
    else if (room < 0 || room > 0x7FFFFFFF) result = Fail(std::string("no memory for the sound of ") + path);
    else if (ReadWholeSound(&converter, room, &out->pcm) != 0) result = OsTerminationExitCode(OsTerminationRequest());
    else result = SizeProblem(int64_t(out->pcm.size()), path);
    CloseSoundConverter(&converter);
    g_MemoryStreamFunctions.close(stream);
    TrackedFree(image);
    return result;
}

static long long Milliseconds(const Decoded& decoded) {
    long long perSecond = decoded.format.avgBytesPerSec;
    return perSecond > 0 ? (long long)decoded.pcm.size() * 1000 / perSecond : 0;
}

static int Info(const char* path) {
    Decoded decoded;
    if (int result = DecodeFile(path, &decoded)) return result;
    std::printf("reader: %s\nchannels: %d\nrate: %u\nbits: %d\nbytes: %zu\nmilliseconds: %lld\n",
                decoded.reader.c_str(), decoded.format.channels, unsigned(decoded.format.samplesPerSec),
                decoded.format.bitsPerSample, decoded.pcm.size(), Milliseconds(decoded));
    return 0;
}

static void PutLe(std::string* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) *out += char((value >> (8 * i)) & 0xFF);
}

static int Decode(const char* path, const char* outPath) {
    Decoded decoded;
    if (int result = DecodeFile(path, &decoded)) return result;
    const WaveFormat& f = decoded.format;
    std::string wave = "RIFF";
    PutLe(&wave, uint32_t(4 + 8 + 16 + 8 + decoded.pcm.size() + (decoded.pcm.size() & 1)), 4);
    wave += "WAVEfmt ";
    PutLe(&wave, 16, 4);
    PutLe(&wave, f.formatTag, 2);
    PutLe(&wave, f.channels, 2);
    PutLe(&wave, f.samplesPerSec, 4);
    PutLe(&wave, f.avgBytesPerSec, 4);
    PutLe(&wave, f.blockAlign, 2);
    PutLe(&wave, f.bitsPerSample, 2);
    wave += "data";
    PutLe(&wave, uint32_t(decoded.pcm.size()), 4);
    wave += decoded.pcm;
    if (decoded.pcm.size() & 1) wave += '\0';
    FILE* out = std::fopen(outPath, "wb");
    if (out == nullptr) return Fail(std::string("cannot write ") + outPath);
    size_t written = std::fwrite(wave.data(), 1, wave.size(), out);
    if (std::fclose(out) != 0 || written != wave.size()) return Fail(std::string("cannot write ") + outPath);
    return 0;
}

// What play was asked for besides the file.
struct PlayOptions {
    int volume = 0;      // hundredths of a decibel
    int loopPoint = -1;  // the sample a loop goes back to; -1 plays once
    int stream = 0;
};

// Sounds longer than this, or that do not say how long they are, stream.
const int kLongestLoadedSeconds = 30;

static int IsLongSound(const char* path) {
    MusicSource source;
    if (OpenMusicSource(&source, path) != 0) return 0;
    int64_t bytes = StatedSoundLength(&source.converter);
    int64_t perSecond = source.format.avgBytesPerSec;
    CloseMusicSource(&source);
    return bytes < 0 || perSecond <= 0 || bytes / perSecond > kLongestLoadedSeconds;
}

// Waits while it plays; the exit code (of a termination request, or 0).
static int EndPlaying(int (*playing)(int), int handle) {
    while (playing(handle) == 1 && OsTerminationRequest() == 0) OsSleep(10);
    StopMusic();
    EndSoundDevice();
    int request = OsTerminationRequest();
    return request != 0 ? OsTerminationExitCode(request) : 0;
}

static int MusicPlaying(int) { return IsMusicPlaying(); }

static int PlayStreamed(const char* path, const PlayOptions& options) {
    SetMusicVolume(options.volume);
    if (options.loopPoint >= 0) SetMusicLoopPoint(options.loopPoint);
    if (PlayMusic(path, options.loopPoint >= 0 ? ZV_PLAY_LOOP : ZV_PLAY_BACK) != 0) {
        EndSoundDevice();
        Decoded decoded;
        int result = DecodeFile(path, &decoded);
        return result != 0 ? result : Fail(std::string("cannot stream ") + path);
    }
    std::printf("playing: %s\n", path);
    std::fflush(stdout);
    return EndPlaying(MusicPlaying, 0);
}

static int Play(const char* path, const PlayOptions& options) {
    if (StartSoundDevice() != 0) return Fail("the sound device does not start");
    // Without a log, this is the one place the silent fallback can be told.
    const char* reason = AudioGetFallbackReason(g_Sound.device);
    if (reason) std::fprintf(stderr, "zvsound: no sound output could be opened (%s); playing silently\n", reason);
    if (options.stream || options.loopPoint >= 0 || IsLongSound(path)) return PlayStreamed(path, options);
    int handle = LoadSoundFile(path, 1, -1);
    if (handle == -1) {
        EndSoundDevice();
        // The framework's reason is in its log, which zvsound does not keep:
        // the decoding says it again.
        Decoded decoded;
        int result = DecodeFile(path, &decoded);
        return result != 0 ? result : Fail(std::string("cannot load ") + path);
    }
    SetSoundVolume(options.volume, handle);
    StartSound(handle, ZV_PLAY_BACK, 1);
    std::printf("playing: %s\n", path);
    std::fflush(stdout);
    return EndPlaying(IsSoundPlaying, handle);
}

// Says what is wrong with play's arguments, before the usage follows: 0.
static int Refuse(const std::string& message) {
    std::fprintf(stderr, "zvsound: %s\n", message.c_str());
    return 0;
}

// An option's value text as a whole decimal number within the range: 1, or
// 0 after saying why not.
static int ParseNumber(const char* option, const char* text, long lowest, long highest, int* value) {
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < lowest || number > highest)
        return Refuse(std::string(option) + " takes a whole number from " + std::to_string(lowest) + " to " +
                      std::to_string(highest) + ", not " + text);
    *value = int(number);
    return 1;
}

// The options of play and its file: 1, or 0 for arguments that do not fit.
static int ParsePlay(int argc, char** argv, PlayOptions* options, const char** path) {
    int i = 2;
    for (; i < argc - 1; ++i) {
        const char* option = argv[i];
        int numeric = std::strcmp(option, "--volume") == 0 || std::strcmp(option, "--loop") == 0;
        if (std::strcmp(option, "--stream") == 0) {
            options->stream = 1;
        } else if (numeric && i + 2 >= argc) {
            return Refuse(std::string(option) + " needs a value before FILE");
        } else if (std::strcmp(option, "--volume") == 0) {
            if (!ParseNumber(option, argv[++i], -10000, 0, &options->volume)) return 0;
        } else if (std::strcmp(option, "--loop") == 0) {
            if (!ParseNumber(option, argv[++i], 0, 0x7FFFFFFF, &options->loopPoint)) return 0;
        } else if (option[0] == '-') {
            return Refuse(std::string("unknown option ") + option);
        } else {
            return Refuse("play takes one FILE, after the options");
        }
    }
    if (i != argc - 1 || argv[i][0] == '-') return Refuse("play needs a FILE after the options");
    *path = argv[i];
    return 1;
}

// Says what is wrong with a command line other than play's, before the
// usage follows; nothing when there are no arguments at all.
static void SayWrongCommand(int argc, char** argv) {
    if (argc < 2) return;
    const char* command = argv[1];
    if (std::strcmp(command, "info") == 0)
        Refuse("info takes one FILE");
    else if (std::strcmp(command, "decode") == 0)
        Refuse("decode takes FILE and OUT.wav");
    else if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0)
        Refuse("--help takes nothing else");
    else
        Refuse(std::string("unknown command \"") + command + "\"");
}

static const char kUsage[] =
    "usage: zvsound info FILE            the reader that takes FILE and the PCM format it delivers\n"
    "       zvsound decode FILE OUT.wav  write that PCM to a WAVE file\n"
    "       zvsound play FILE            play FILE once through the sound device\n"
    "       zvsound play [OPTIONS] FILE  the same, with any of:\n"
    "         --volume V   play at V hundredths of a decibel, -10000 (silent) to 0 (full, the default)\n"
    "         --loop N     loop until interrupted, each loop going on from sample N (per channel) after the last\n"
    "         --stream     decode while playing, in constant memory; done anyway for sounds longer than\n"
    "                      30 seconds (or of unknown length) and with --loop\n"
    "       zvsound --help               show this text\n"
    "FILE is read from disk, or from an archive DIR.ZVA standing for a directory DIR of its path.\n";

int main(int argc, char** argv) {
    // SIGTERM and SIGINT end a command between two steps, in order: the sound
    // stopped and the device ended, no output file half written.
    OsWatchTermination();
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2], argv[3]);
    PlayOptions options;
    const char* path = nullptr;
    const int play = argc >= 2 && std::strcmp(argv[1], "play") == 0;
    if (play && argc >= 3 && ParsePlay(argc, argv, &options, &path)) return Play(path, options);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Wrong arguments: what is wrong, then the usage, and exit code 2 (a file
    // that fails gives 1). ParsePlay has said what is wrong with play's.
    if (play && argc == 2) Refuse("play needs a FILE after the options");
    else if (!play) SayWrongCommand(argc, argv);
    std::fputs(kUsage, stderr);
    return 2;
}
