// Sound device start-up and shutdown: the device, the primary buffer's
// format, a silent buffer that loops for the whole run, and the report of
// the outputs and of the device's capabilities.
#include "framework/sound/sound_device.h"

#include <cstring>

#include "framework/diag/log.h"
#include "framework/sound/sound_handles.h"
#include "zavik/zavik.h"

namespace {

// The silent buffer is 2-channel, 16-bit, 44100 Hz PCM and SILENT_BLOCKS blocks long: with a block
// align of 4 bytes that is 400 bytes, played in a loop. PRIMARY_RATE_LIMIT caps the primary
// buffer's rate.
enum {
    SILENT_CHANNELS = 2,
    SILENT_RATE = 44100,
    SILENT_BITS = 16,
    SILENT_BLOCKS = 100,
    PRIMARY_RATE_LIMIT = 44100,
};

// The shape of the enumeration function looked up by name in the library; WriteDeviceEntry is
// passed to it as the callback.
typedef int (*EnumerateFunction)(AudioEnumerateCallback callback, void* context);


// Logs the text, releases the device and clears g_Sound.device, so SoundDeviceExists gives 0 and
// StartSoundDevice may be called again; gives -1 for the caller to return.
int FailDevice(const char* text) {
    WriteLog(text);
    AudioReleaseDevice(g_Sound.device);
    g_Sound.device = nullptr;
    return -1;
}

// The primary buffer gets stereo and 16 bits only when the device reports them, and the lower of
// the device's highest secondary rate and 44100: a device reporting 48000 gets 44100, one
// reporting 22050 gets 22050. A refused format is only logged and start-up goes on.
void SetPrimaryFormat(void) {
    AudioCaps caps = {};
    AudioGetCaps(g_Sound.device, &caps);
    int channels = (caps.flags & AUDIO_CAPS_PRIMARY_STEREO) ? 2 : 1;
    int rate = caps.maxSecondarySampleRate < PRIMARY_RATE_LIMIT ? int(caps.maxSecondarySampleRate) : PRIMARY_RATE_LIMIT;
    int bits = (caps.flags & AUDIO_CAPS_PRIMARY_16BIT) ? 16 : 8;
    WaveFormat format = PcmWaveFormat(channels, rate, bits);
    if (AudioBufferSetFormat(g_Sound.primaryBuffer, &format) != AUDIO_OK) {
        WriteLog("DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました\n");
    }
}

// Keeps the output busy with silence for the whole run.
void StartSilentBuffer(void) {
    WaveFormat format = PcmWaveFormat(SILENT_CHANNELS, SILENT_RATE, SILENT_BITS);
    AudioBufferDesc desc = {AUDIO_BUFFER_GLOBAL_FOCUS | AUDIO_BUFFER_STATIC, uint32_t(format.blockAlign * SILENT_BLOCKS),
                            &format};
    // Start-up still succeeds without the silent buffer; the pointer stays null, which
    // ReleaseBuffer skips.
    if (AudioCreateSoundBuffer(g_Sound.device, &desc, &g_Sound.silentBuffer) != AUDIO_OK) {
        g_Sound.silentBuffer = nullptr;
        WriteLog("無音バッファの作成に失敗しました");
        return;
    }
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    // The whole buffer is locked; the device may hand it back as two regions, with the second null
    // when one is enough.
    if (AudioBufferLock(g_Sound.silentBuffer, 0, desc.bufferBytes, &region1, &bytes1, &region2, &bytes2, 0) !=
        AUDIO_OK) {
        WriteLog("無音バッファのロックに失敗しました");
        AudioBufferRelease(g_Sound.silentBuffer);
        g_Sound.silentBuffer = nullptr;
        return;
    }
    memset(region1, 0, bytes1);
    if (region2) memset(region2, 0, bytes2);
    AudioBufferUnlock(g_Sound.silentBuffer, region1, bytes1, region2, bytes2);
    // Played from the start and looping, it runs until EndSoundDevice stops and releases it.
    AudioBufferSetCurrentPosition(g_Sound.silentBuffer, 0);
    AudioBufferPlay(g_Sound.silentBuffer, 0, 0, AUDIO_PLAY_LOOPING);
}

// Logs one output's module and description; returning 1 lets the enumeration go on to the next
// output.
int WriteDeviceEntry(const void*, const char* description, const char* module, void*) {
    WriteLogFormat("モジュール名:%15s  ドライバ記述:%s ", module, description);
    return 1;
}

const char* Supported(const AudioCaps& caps, uint32_t flag) { return (caps.flags & flag) ? "OK" : "NO"; }

void WriteCapabilities(const AudioCaps& caps) {
    WriteLogFormat("最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz ",
                   caps.maxSecondarySampleRate / 1000.0, caps.minSecondarySampleRate / 1000.0);
    WriteLogFormat("総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB \n",
                   caps.totalHardwareMemoryBytes / 1024.0, caps.freeHardwareMemoryBytes / 1024.0);
    WriteLog("利用可能サンプリング精度\n");
    WriteLogFormat(" プライマリ １６bit = %s  ８bit = %s ", Supported(caps, AUDIO_CAPS_PRIMARY_16BIT),
                   Supported(caps, AUDIO_CAPS_PRIMARY_8BIT));
    WriteLogFormat(" セカンダリ １６bit = %s  ８bit = %s \n", Supported(caps, AUDIO_CAPS_SECONDARY_16BIT),
                   Supported(caps, AUDIO_CAPS_SECONDARY_8BIT));
    WriteLog("利用可能チャンネル\n");
    WriteLogFormat(" プライマリ MONO = %s  STEREO = %s ", Supported(caps, AUDIO_CAPS_PRIMARY_MONO),
                   Supported(caps, AUDIO_CAPS_PRIMARY_STEREO));
    WriteLogFormat(" セカンダリ MONO = %s  STEREO = %s \n", Supported(caps, AUDIO_CAPS_SECONDARY_MONO),
                   Supported(caps, AUDIO_CAPS_SECONDARY_STEREO));
}

// The outputs and the capabilities. Returns the indentation levels it left
// open, which the caller closes.
int WriteDeviceReportBody(const AudioCaps& caps) {
    AudioLibrary* library = AudioLoadLibrary("DSOUND.DLL");
    if (!library) {
        WriteLog("DSOUND.DLL のロードに失敗しました\n");
        // The inner level was never closed, so both levels WriteDeviceReport opened are left for
        // it to close.
        return 2;
    }
    EnumerateFunction enumerate =
        reinterpret_cast<EnumerateFunction>(AudioGetProcAddress(library, "DirectSoundEnumerateA"));
    if (!enumerate) {
        AudioFreeLibrary(library);
        WriteLog("DirectSound デバイスの列挙用関数のポインタ取得に失敗しました\n");
        return 2;
    }
    enumerate(WriteDeviceEntry, nullptr);
    // The capabilities are written one level out from the list of outputs, which leaves one level
    // for the caller.
    LogOutdent();
    WriteCapabilities(caps);
    AudioFreeLibrary(library);
    return 1;
}

// Opens two levels. The body closes none or one and gives the count still open, so the loop closes
// the rest: on success the body gives 1 and one outdent follows; when the library cannot be used
// it gives 2 and two follow.
void WriteDeviceReport(void) {
    LogIndent();
    AudioCaps caps = {};
    AudioGetCaps(g_Sound.device, &caps);
    WriteLog("DirectSound デバイスを列挙します\n");
    LogIndent();
    for (int open = WriteDeviceReportBody(caps); open > 0; --open) LogOutdent();
}

// Stops and then releases a buffer and nulls the pointer, so a null or already released buffer is
// skipped.
void ReleaseBuffer(AudioBuffer** buffer) {
    if (!*buffer) return;
    AudioBufferStop(*buffer);
    AudioBufferRelease(*buffer);
    *buffer = nullptr;
}

}  // namespace

// Gives -1 when a device already exists. Each failure after the device is made goes through
// FailDevice, which releases it; failures of the primary format and the silent buffer are only
// logged.
int StartSoundDevice(void) {
    if (g_Sound.device) return -1;
    WriteLog("DirectSound の初期化を行います\n");
    WriteLog("DirectSound インターフェースの取得を行います....  ");
    if (AudioCreateDevice(&g_Sound.device) != AUDIO_OK) {
        g_Sound.device = nullptr;
        return WriteLog("DirectSoundインターフェースの作成に失敗しました\n");
    }
    WriteLog("成功\n");
    WriteLog("引き続きインターフェースの初期化処理...  ");
    if (AudioInitialize(g_Sound.device, nullptr) != AUDIO_OK) return FailDevice("初期化に失敗しました\n");
    WriteLog("成功\n");
    // A machine without a usable output still runs, into a silent driver.
    const char* reason = AudioGetFallbackReason(g_Sound.device);
    if (reason) WriteLogFormat("音声出力デバイスを開けないため無音の dummy ドライバで続けます：%s", reason);
    // The desktop window: the device does not follow the main window's focus.
    if (AudioSetCooperativeLevel(g_Sound.device, nullptr, AUDIO_COOP_PRIORITY) != AUDIO_OK) {
        return FailDevice("DirectSoundの協調レベルの設定に失敗しました\n");
    }
    AudioBufferDesc primary = {AUDIO_BUFFER_PRIMARY, 0, nullptr};
    if (AudioCreateSoundBuffer(g_Sound.device, &primary, &g_Sound.primaryBuffer) != AUDIO_OK) {
        // Nulled so that a later ReleaseBuffer of the primary buffer does nothing.
        g_Sound.primaryBuffer = nullptr;
        return FailDevice("DirectSoundのプライマリサウンドバッファの作成に失敗しました\n");
    }
    SetPrimaryFormat();
    StartSilentBuffer();
    WriteDeviceReport();
    WriteLog("DirectSound の初期化は正常に終了しました\n");
    // DeleteAllSoundHandles does nothing without a device, so handles left in the table can be
    // cleared only once g_Sound.device is set.
    DeleteAllSoundHandles();
    return 0;
}

int EndSoundDevice(void) {
    if (!g_Sound.device) return -1;
    // The music's worker writes into a buffer of the device: it ends first.
    StopMusic();
    // Handles are deleted while g_Sound.device is still set, because DeleteAllSoundHandles and
    // GetSoundRecord give up without it; their buffers are released before the device they belong
    // to.
    DeleteAllSoundHandles();
    ReleaseBuffer(&g_Sound.primaryBuffer);
    ReleaseBuffer(&g_Sound.silentBuffer);
    AudioReleaseDevice(g_Sound.device);
    g_Sound.device = nullptr;
    WriteLog("DirectSound の終了処理は正常に終了しました\n");
    return 0;
}
