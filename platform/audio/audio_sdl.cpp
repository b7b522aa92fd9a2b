// The one file that talks to SDL audio: the driver choice, the output
// device and its callback on SDL's audio thread, the audio lock and the
// enumeration of outputs.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>

#include "platform/audio/audio_internal.h"
#include "platform/capture/capture.h"

namespace {

// Tried in order: SDL's own choice (SDL_AUDIODRIVER when set), then the
// silent "dummy" driver, which consumes the mix in real time.
const char* const kDrivers[] = {nullptr, "dummy"};

// At most 1024 frames per callback keeps the latency low.
enum { OUTPUT_BLOCK_FRAMES = 1024, DEVICE_NAME_SIZE = 512 };

// SDL names devices in UTF-8; the report is Shift-JIS (code page 932), as
// the enumeration's callers expect. A character without a Shift-JIS form
// becomes '?'.
void Utf8ToShiftJis(const char* text, char* out, size_t size) {
    out[0] = '\0';
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        snprintf(out, size, "%s", text);
        return;
    }
    char* in = const_cast<char*>(text);
    size_t inLeft = strlen(text);
    char* to = out;
    size_t outLeft = size - 1;
    while (inLeft > 0 && iconv(converter, &in, &inLeft, &to, &outLeft) == size_t(-1) && outLeft > 0) {
        *to++ = '?';
        --outLeft;
        ++in;
        --inLeft;
        // Skip the rest of the character that could not be converted.
        while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
            ++in;
            --inLeft;
        }
    }
    *to = '\0';
    iconv_close(converter);
}

// ALSA's own error report: where and what, printf-style.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card, ALSA's probe of its default device
// writes its own "ALSA lib ..." lines to standard error before SDL gives up
// on it, in the middle of our log's lines there. What the failure means
// reaches the log through SDL's error text and the fallback line, so ALSA's
// report is dropped. libasound is found at run time, not linked: without it
// there is nothing to quiet. It stays loaded, as the handler must.
void QuietAlsaErrors(void) {
    static int done;
    if (done) return;
    done = 1;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    auto setHandler = reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(IgnoreAlsaError);
}

void SDLCALL MixCallback(void* userdata, Uint8* stream, int length) {
    AudioDevice* device = static_cast<AudioDevice*>(userdata);
    AudioMixDevice(device, stream, length);
    CaptureAudio(device->output.rate, device->output.channels, device->output.bits, stream, size_t(length));
}

SDL_AudioDeviceID OpenDevice(AudioDevice* device, const MixFormat* format) {
    SDL_AudioSpec wanted = {};
    wanted.freq = int(format->rate);
    wanted.format = format->bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
    wanted.channels = uint8_t(format->channels);
    wanted.samples = OUTPUT_BLOCK_FRAMES;
    wanted.callback = MixCallback;
    wanted.userdata = device;
    SDL_AudioSpec obtained = {};
    // No changes allowed: SDL converts our format to the hardware's.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0) return 0;
    device->output = *format;
    SDL_PauseAudioDevice(id, 0);
    return id;
}

int StartDriver(AudioDevice* device, const char* driver, const MixFormat* format) {
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    int started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!started) return -1;
    device->outputId = OpenDevice(device, format);
    if (device->outputId == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    device->driverName = SDL_GetCurrentAudioDriver();
    return 0;
}

}  // namespace

int AudioOutputStart(AudioDevice* device, const MixFormat* format) {
    device->fallbackReason[0] = '\0';
    QuietAlsaErrors();
    for (const char* driver : kDrivers) {
        if (!driver && AudioFaultHit(AUDIO_FAULT_OPEN_OUTPUT)) {
            snprintf(device->fallbackReason, sizeof(device->fallbackReason), "the output was refused");
            continue;
        }
        if (StartDriver(device, driver, format) == 0) return AUDIO_OK;
        if (!driver) snprintf(device->fallbackReason, sizeof(device->fallbackReason), "%s", SDL_GetError());
    }
    return AUDIO_ERR_NO_DRIVER;
}

int AudioOutputReformat(AudioDevice* device, const MixFormat* format) {
    MixFormat previous = device->output;
    if (device->outputId) SDL_CloseAudioDevice(device->outputId);
    device->outputId = OpenDevice(device, format);
    if (device->outputId) return AUDIO_OK;
    device->outputId = OpenDevice(device, &previous);
    return AUDIO_ERR_BAD_FORMAT;
}

void AudioOutputStop(AudioDevice* device) {
    if (device->outputId) SDL_CloseAudioDevice(device->outputId);
    device->outputId = 0;
    CaptureAudioEnd();
    // The driver runs from a successful start on, even when a failed
    // reformat left no output open.
    if (device->driverName) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device->driverName = nullptr;
}

void AudioOutputLock(AudioDevice* device) {
    if (device->outputId) SDL_LockAudioDevice(device->outputId);
}

void AudioOutputUnlock(AudioDevice* device) {
    if (device->outputId) SDL_UnlockAudioDevice(device->outputId);
}

int AudioOutputAvailable(void) { return SDL_GetNumAudioDrivers() > 0; }

int AudioOutputEnumerate(AudioEnumerateCallback callback, void* context) {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver) {
        // No driver runs: each driver SDL was built with stands for itself.
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            if (!callback(nullptr, "SDL audio driver (not started)", SDL_GetAudioDriver(i), context)) break;
        }
        return AUDIO_OK;
    }
    if (!callback(nullptr, "Default output", driver, context)) return AUDIO_OK;
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        char description[DEVICE_NAME_SIZE];
        Utf8ToShiftJis(name ? name : "", description, sizeof description);
        if (!callback(&i, description, driver, context)) break;
    }
    return AUDIO_OK;
}
