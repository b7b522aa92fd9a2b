// Music: one file at a time, played as it decodes. The application thread
// opens the file, makes the stream buffer and starts the decode worker;
// stopping ends the worker before anything it uses is released.
#include <cstring>

#include "framework/diag/log.h"
#include "framework/sound/sound_handles.h"
#include "framework/window/message_pump.h"
#include "platform/os/sleep.h"
#include "zavik/zavik.h"

namespace {

enum {
    PLAY_TYPE_WAIT = 0,
    PLAY_TYPE_BACK = 1,
    PLAY_TYPE_LOOP = 3,
    RING_SECONDS = 1,
    FADE_WAIT_MS = 200,  // a ramp and a few output blocks, for an output that stalls
    STREAM_FLAGS =
        AUDIO_BUFFER_CTRL_VOLUME | AUDIO_BUFFER_CTRL_PAN | AUDIO_BUFFER_CTRL_FREQUENCY | AUDIO_BUFFER_GLOBAL_FOCUS,
};

MusicState* Music(void) { return &g_Sound.music; }

// The worker's damage report reaches the log from this thread, once.
void ReportDamage(void) {
    MusicState* music = Music();
    if (!music->buffer || music->damageReported || !MusicLoad(&music->damaged)) return;
    music->damageReported = 1;
    WriteLog("音楽ファイルに読めないデータがあったため再生を終えました\n");
}

int MakeStreamBuffer(MusicState* music) {
    WaveFormat format = music->source.format;
    AudioBufferDesc desc = {STREAM_FLAGS, format.avgBytesPerSec * RING_SECONDS, &format};
    if (AudioCreateStreamBuffer(g_Sound.device, &desc, &music->buffer) != AUDIO_OK) {
        music->buffer = nullptr;
        return WriteLog("音楽再生用のサウンドバッファを作成できませんでした\n");
    }
    AudioBufferSetVolume(music->buffer, music->volume);
    return 0;
}

// Ramps the music out and waits for the mix to stop it, so that a pause,
// a stop or the next music never cuts the sound off mid-wave.
void FadeOut(MusicState* music) {
    AudioBufferFadeOut(music->buffer);
    for (int waited = 0; waited < FADE_WAIT_MS; ++waited) {
        uint32_t status = 0;
        if (AudioBufferGetStatus(music->buffer, &status) != AUDIO_OK || !(status & AUDIO_STATUS_PLAYING)) break;
        OsSleep(1);
    }
    AudioBufferStop(music->buffer);
}

int StartWorker(MusicState* music) {
    music->seamCount = 0;
    music->seamLock = OsCreateCriticalSection();
    music->quit = OsCreateEvent(0);
    if (music->quit && music->seamLock) music->worker = OsCreateThread(RunMusicWorker, music);
    if (!music->worker) return WriteLog("音楽のデコードスレッドを開始できませんでした\n");
    return 0;
}

// The file frame heard at stream frame `played`: before the first seam the
// frame itself, after a seam the seam's loop, repeated.
int64_t FilePosition(MusicState* music, int64_t played) {
    if (!music->seamLock) return played;
    OsEnterCriticalSection(music->seamLock);
    int latest = music->seamCount - 1;
    while (latest >= 0 && music->seams[latest].at > played) --latest;
    int64_t position = played;
    if (latest >= 0) {
        const MusicSeam& seam = music->seams[latest];
        position = seam.to + (seam.end > seam.to ? (played - seam.at) % (seam.end - seam.to) : 0);
    }
    OsLeaveCriticalSection(music->seamLock);
    return position;
}

// Plays until the music ends or the program is to end.
void WaitUntilMusicEnds(void) {
    for (;;) {
        if (PumpMessagesInFrame() != 0) return;
        if (IsMusicPlaying() != 1) return;
        OsSleep(1);
    }
}

}  // namespace

int PlayMusic(const char* fileName, int playType) {
    if (!SoundDeviceExists()) return -1;
    if (fileName == nullptr) return WriteLog("PlayMusic にファイル名が渡されませんでした\n");
    if (playType != PLAY_TYPE_WAIT && playType != PLAY_TYPE_BACK && playType != PLAY_TYPE_LOOP) {
        return WriteLogFormat("PlayMusic の再生形式 %d は 0、1、3 のどれでもありません\n", playType);
    }
    StopMusic();
    MusicState* music = Music();
    if (OpenMusicSource(&music->source, fileName) != 0) return -1;
    music->looping = playType == PLAY_TYPE_LOOP;
    music->paused = 0;
    music->damageReported = 0;
    MusicStore(&music->damaged, 0);
    if (MakeStreamBuffer(music) != 0 || StartWorker(music) != 0) {
        StopMusic();
        CloseMusicSource(&music->source);
        return -1;
    }
    // Silent until the worker has queued its first block.
    AudioBufferPlay(music->buffer, 0, 0, 0);
    if (playType == PLAY_TYPE_WAIT) WaitUntilMusicEnds();
    return 0;
}

int StopMusic(void) {
    MusicState* music = Music();
    if (!music->buffer && !music->quit && !music->seamLock) return 0;
    ReportDamage();
    if (music->buffer) FadeOut(music);
    if (music->worker) {
        OsSetEvent(music->quit);
        OsJoinThread(music->worker);
        music->worker = nullptr;
    }
    CloseMusicSource(&music->source);
    if (music->quit) OsCloseEvent(music->quit);
    music->quit = nullptr;
    if (music->seamLock) OsDeleteCriticalSection(music->seamLock);
    music->seamLock = nullptr;
    if (music->buffer) AudioBufferRelease(music->buffer);
    music->buffer = nullptr;
    return 0;
}

int PauseMusic(void) {
    MusicState* music = Music();
    if (!music->buffer) return -1;
    FadeOut(music);
    music->paused = 1;
    return 0;
}

int ResumeMusic(void) {
    MusicState* music = Music();
    if (!music->buffer || !music->paused) return -1;
    music->paused = 0;
    return AudioBufferPlay(music->buffer, 0, 0, 0) == AUDIO_OK ? 0 : -1;
}

int IsMusicPlaying(void) {
    MusicState* music = Music();
    if (!music->buffer) return 0;
    ReportDamage();
    uint32_t status = 0;
    if (AudioBufferGetStatus(music->buffer, &status) != AUDIO_OK) return -1;
    return (status & AUDIO_STATUS_PLAYING) ? 1 : 0;
}

int SetMusicLoopPoint(int sampleFrame) {
    if (sampleFrame < 0) return WriteLogFormat("SetMusicLoopPoint のループ位置 %d が負です\n", sampleFrame);
    MusicStore(&Music()->loopStart, sampleFrame);
    return 0;
}

int GetMusicLoopPoint(void) { return int(MusicLoad(&Music()->loopStart)); }

int GetMusicPosition(void) {
    MusicState* music = Music();
    if (!music->buffer) return -1;
    ReportDamage();
    uint64_t played = 0;
    if (AudioStreamGetCounts(music->buffer, &played, nullptr) != AUDIO_OK) return -1;
    return int(FilePosition(music, int64_t(played)));
}

int SetMusicVolume(int volume) {
    if (volume < AUDIO_VOLUME_MIN || volume > AUDIO_VOLUME_MAX) {
        return WriteLogFormat("SetMusicVolume の音量 %d が -10000 から 0 の範囲にありません\n", volume);
    }
    MusicState* music = Music();
    music->volume = volume;
    if (music->buffer) AudioBufferSetVolume(music->buffer, volume);
    return 0;
}

int GetMusicVolume(void) { return Music()->volume; }
