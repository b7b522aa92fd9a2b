// Capture mode: the environment, the file names and the WAVE writer.
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/capture/capture_internal.h"
#include "platform/os/make_directory.h"

namespace {

// Picture capture state, filled on the first CaptureFramesOn call and cleared by CaptureRestart;
// the environment is read only while checked is 0.
CaptureFrames g_frames;
// Sound capture state; file stays open from StartWave until CaptureAudioEnd, and rate, channels
// and bits describe the open file.
CaptureSound g_sound;

// Reads the directory from the environment and makes sure it exists;
// 1 when capture is on.
int ReadDirectory(char* dir) {
    // Gives 0 when the variable is unset, empty, too long or the directory cannot be made, and
    // writes dir only on success.
    const char* wanted = getenv("ZAVIK_CAPTURE_DIR");
    if (wanted == nullptr || wanted[0] == '\0') return 0;
    if (strlen(wanted) >= CAPTURE_PATH_SIZE) {
        fprintf(stderr, "capture: ZAVIK_CAPTURE_DIR is too long; nothing is captured\n");
        return 0;
    }
    if (OsMakeDirectory(wanted) != 0) {
        fprintf(stderr, "capture: cannot create %s: %s; nothing is captured\n", wanted, strerror(errno));
        return 0;
    }
    snprintf(dir, CAPTURE_PATH_SIZE, "%s", wanted);
    return 1;
}

// Gives 1 when unset; the end check rejects trailing text, so "5x" and "0" both fall back to 1.
uint32_t ReadEvery(void) {
    const char* text = getenv("ZAVIK_CAPTURE_EVERY");
    if (text == nullptr || text[0] == '\0') return 1;
    char* end = nullptr;
    long every = strtol(text, &end, 10);
    if (*end != '\0' || every < 1 || every > 1000000) {
        fprintf(stderr, "capture: ZAVIK_CAPTURE_EVERY=%s is not a count from 1; every picture is written\n", text);
        return 1;
    }
    return uint32_t(every);
}

void PutLittle32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

void PutLittle16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

// The 44-byte header of a PCM WAVE file holding dataBytes of samples.
void WaveHeader(uint8_t* header, uint32_t rate, uint16_t channels, uint16_t bits, uint32_t dataBytes) {
    // For example, 2 channels of 16 bits give 4 bytes a frame, and 44100 Hz then gives 176400
    // bytes a second at offset 28.
    uint16_t blockAlign = uint16_t(channels * bits / 8);
    memcpy(header, "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
    PutLittle32(header + 4, 36 + dataBytes);
    memcpy(header + 8, "WAVEfmt ", 8);
    PutLittle32(header + 16, 16);
    PutLittle16(header + 20, 1);
    PutLittle16(header + 22, channels);
    PutLittle32(header + 24, rate);
    PutLittle32(header + 28, rate * blockAlign);
    PutLittle16(header + 32, blockAlign);
    PutLittle16(header + 34, bits);
    memcpy(header + 36, "data", 4);
    PutLittle32(header + 40, dataBytes);
}

// Since checked stays 1, sound is not captured again until CaptureRestart.
void StopSound(const char* why) {
    fprintf(stderr, "capture: %s; the sound is no longer captured\n", why);
    CaptureAudioEnd();
    g_sound.on = 0;
}

int StartWave(uint32_t rate, uint16_t channels, uint16_t bits) {
    char path[CAPTURE_PATH_SIZE + 32];
    // The count rises even when fopen fails, so names run audio.wav, audio-2.wav, audio-3.wav in
    // order of attempts.
    ++g_sound.files;
    if (g_sound.files == 1) {
        snprintf(path, sizeof(path), "%s/audio.wav", g_sound.dir);
    } else {
        snprintf(path, sizeof(path), "%s/audio-%u.wav", g_sound.dir, g_sound.files);
    }
    g_sound.file = fopen(path, "wb");
    if (g_sound.file == nullptr) return -1;
    g_sound.rate = rate;
    g_sound.channels = channels;
    g_sound.bits = bits;
    g_sound.dataBytes = 0;
    uint8_t header[44];
    WaveHeader(header, rate, channels, bits, 0);
    // The header starts with zero data bytes; CaptureAudio rewrites it after each block.
    return fwrite(header, sizeof(header), 1, g_sound.file) == 1 ? 0 : -1;
}

}  // namespace

// The directory and interval are read from the environment once; later calls give the stored
// answer.
int CaptureFramesOn(void) {
    if (!g_frames.checked) {
        g_frames.checked = 1;
        g_frames.on = ReadDirectory(g_frames.dir);
        g_frames.every = ReadEvery();
    }
    return g_frames.on;
}

void CaptureFrame(int width, int height, int pitch, const uint8_t* pixels) {
    if (!CaptureFramesOn()) return;
    ++g_frames.shown;
    // With an interval of 3, only pictures 3, 6, 9 and so on are written, numbered by their count
    // among all shown.
    if (g_frames.shown % g_frames.every != 0) return;
    char path[CAPTURE_PATH_SIZE + 32], part[CAPTURE_PATH_SIZE + 64];
    snprintf(path, sizeof(path), "%s/frame-%06u.png", g_frames.dir, g_frames.shown);
    // Written under another name first, so that a reader never sees half a file.
    snprintf(part, sizeof(part), "%s.part", path);
    // Any failure removes the partial file and turns picture capture off.
    if (CaptureWritePng(part, width, height, pitch, pixels) != 0 || rename(part, path) != 0) {
        fprintf(stderr, "capture: cannot write %s; pictures are no longer captured\n", path);
        remove(part);
        g_frames.on = 0;
    }
}

void CaptureAudio(uint32_t rate, uint16_t channels, uint16_t bits, const void* bytes, size_t size) {
    if (!g_sound.checked) {
        g_sound.checked = 1;
        g_sound.on = ReadDirectory(g_sound.dir);
    }
    if (!g_sound.on || size == 0) return;
    // A change of output format closes the current file, so the block below starts a new numbered
    // file with a matching header.
    if (g_sound.file != nullptr &&
        (g_sound.rate != rate || g_sound.channels != channels || g_sound.bits != bits)) {
        CaptureAudioEnd();
    }
    if (g_sound.file == nullptr && StartWave(rate, channels, bits) != 0) return StopSound("cannot start a WAVE file");
    // A RIFF file ends at 4 GB; the capture stops short of it.
    if (size > 0xFFFFFF00u - 44 - g_sound.dataBytes) return StopSound("the WAVE file is full");
    if (fwrite(bytes, 1, size, g_sound.file) != size) return StopSound("cannot write the WAVE file");
    g_sound.dataBytes += uint32_t(size);
    // The sizes are brought up to date after every block, so that the file
    // reads whole even when the program never stops its output.
    uint8_t header[44];
    WaveHeader(header, rate, channels, bits, g_sound.dataBytes);
    // After the header is rewritten the file goes back to its end, so the next block appends
    // rather than overwriting samples.
    if (fseek(g_sound.file, 0, SEEK_SET) != 0 || fwrite(header, sizeof(header), 1, g_sound.file) != 1 ||
        fseek(g_sound.file, 0, SEEK_END) != 0 || fflush(g_sound.file) != 0) {
        return StopSound("cannot write the WAVE file");
    }
}

// Leaves on as it is: the next CaptureAudio call opens a new file.
void CaptureAudioEnd(void) {
    if (g_sound.file != nullptr) fclose(g_sound.file);
    g_sound.file = nullptr;
}

void CaptureRestart(void) {
    CaptureAudioEnd();
    // Clearing checked makes the next calls read the environment again.
    g_frames = CaptureFrames{};
    g_sound = CaptureSound{};
}

// Gives 0 only when encoding, writing and closing all succeed; the encoded buffer is released with
// free either way.
int CaptureWritePng(const char* path, int width, int height, int pitch, const uint8_t* pixels) {
    size_t size = 0;
    uint8_t* png = CaptureEncodePng(width, height, pitch, pixels, &size);
    if (png == nullptr) return -1;
    FILE* file = fopen(path, "wb");
    int written = file != nullptr && fwrite(png, 1, size, file) == size;
    if (file != nullptr && fclose(file) != 0) written = 0;
    free(png);
    return written ? 0 : -1;
}
