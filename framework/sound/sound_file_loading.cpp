// Loading a sound file: the file image is read whole, converted whole to
// PCM, and handed to a new sound handle whose buffers it fills.
#include "framework/sound/sound_file_loading.h"

#include "framework/core/text_encoding.h"
#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/file_image.h"
#include "framework/file/stream.h"
#include "framework/sound/sound_converter.h"
#include "framework/sound/sound_handles.h"
#include "zavik/zavik.h"

int LoadSoundFile(const char* name, int bufferCount, int) {
    if (!SoundDeviceExists()) return -1;
    if (name == nullptr) return WriteLog("LoadSoundFile にファイル名が渡されませんでした\n");
    void* image = nullptr;
    int size = 0;
    char logName[LOG_NAME_SIZE];
    if (LoadFileImage(name, &image, &size) != 0)
        return WriteLogFormat("右記の音声ファイルのロードに失敗しました_1：%s",
                              TextForLog(name, logName, LOG_NAME_SIZE));
    int handle = LoadSoundFromMemory(image, size, bufferCount > MaxSoundBuffers ? MaxSoundBuffers : bufferCount, -1);
    TrackedFree(image);
    if (handle == -1) {
        return WriteLogFormat("右記の音声ファイルのロードに失敗しました_2：%s",
                              TextForLog(name, logName, LOG_NAME_SIZE));
    }
    return handle;
}

// What a failed load undoes: the PCM block unless the record owns it, the
// handle, the stream and the converter.
struct LoadState {
    int handle;
    intptr_t stream;
    SoundConverter converter;
    void* pcm;
};

static int FailLoad(LoadState* state) {
    TrackedFree(state->pcm);
    DeleteSoundHandle(state->handle);
    if (state->stream != 0) g_MemoryStreamFunctions.close(state->stream);
    if (state->converter.open) CloseSoundConverter(&state->converter);
    return -1;
}

int LoadSoundFromMemory(const void* image, int size, int bufferCount, int) {
    if (!SoundDeviceExists() || bufferCount > MaxSoundBuffers) return -1;
    if (image == nullptr) return WriteLog("LoadSoundFromMemory にファイルイメージが渡されませんでした\n");
    if (size < 0) return WriteLog("LoadSoundFromMemory に負のサイズが渡されました\n");
    LoadState state = {};
    state.handle = AddSoundData(-1);
    if (state.handle == -1) return -1;
    state.stream = OpenMemoryStream(image, size);
    if (state.stream == 0) return FailLoad(&state);
    if (OpenSoundConverter(&state.converter, &g_MemoryStreamFunctions, state.stream) != 0) {
        WriteLog("音声ファイルのＰＣＭへの変換に失敗しました");
        return FailLoad(&state);
    }
    // A sound that states more than a buffer holds is refused before it is
    // decoded into memory for nothing.
    int64_t stated = StatedSoundLength(&state.converter);
    if (SoundDataSizeProblem(stated) == SOUND_DATA_TOO_LARGE) {
        CheckSoundDataSize(stated);
        return FailLoad(&state);
    }
    WaveFormat format = {};
    int pcmSize = 0;
    if (ConvertWholeSound(&state.converter, &format, &state.pcm, &pcmSize) != 0) {
        WriteLog("音声ファイルを格納するメモリ領域の確保に失敗しました");
        return FailLoad(&state);
    }
    CloseSoundConverter(&state.converter);
    g_MemoryStreamFunctions.close(state.stream);
    state.stream = 0;
    if (CreateSoundBuffers(&format, pcmSize, bufferCount, state.handle) != 0) return FailLoad(&state);
    SoundRecord* record = GetSoundRecord(state.handle);
    record->format = format;
    record->pcmData = static_cast<uint8_t*>(state.pcm);
    record->pcmSize = pcmSize;
    state.pcm = nullptr;
    if (record->bufferCount == 0) return state.handle;
    if (WriteSoundBuffers(state.handle) != 0) return FailLoad(&state);
    return state.handle;
}
