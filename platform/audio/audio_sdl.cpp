// The one file that talks to SDL audio: the driver choice, the output
// device and its callback on SDL's audio thread, the audio lock and the
// enumeration of outputs.
#include <SDL2/SDL.h>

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
