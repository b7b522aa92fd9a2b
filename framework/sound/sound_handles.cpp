// Sound handles over the framework's handle table: creation of a handle's
// buffers, the copy of its PCM data into them, and deletion.
#include "framework/sound/sound_handles.h"

#include <cstring>

#include "framework/diag/fatal_exit.h"
#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "zavik/zavik.h"

namespace {

enum {
    // The first buffer: with every control and global focus, or failing
    // that with the plain controls only.
    FIRST_BUFFER_FLAGS = AUDIO_BUFFER_GLOBAL_FOCUS | AUDIO_BUFFER_CTRL_VOLUME | AUDIO_BUFFER_CTRL_PAN |
                         AUDIO_BUFFER_CTRL_FREQUENCY | AUDIO_BUFFER_STATIC,
    FALLBACK_BUFFER_FLAGS = AUDIO_BUFFER_CTRL_VOLUME | AUDIO_BUFFER_CTRL_PAN | AUDIO_BUFFER_STATIC,
};
// Fails the build if either flag set stops having the value it is checked against.
static_assert(FIRST_BUFFER_FLAGS == 0x80E2 && FALLBACK_BUFFER_FLAGS == 0xC2, "buffer flags");

// The slot a new record goes to, or -1 (logged when the table is full).
int ChooseSlot(int wantedHandle) {
    // -1 asks for any free slot; a full table is logged and gives -1 through WriteLog.
    if (wantedHandle == -1) {
        int slot = ChooseHandleSlot(&g_Sound.handles, -1);
        return slot == HANDLE_TABLE_FULL ? WriteLog("サウンドの数が許容量を越えました\n") : slot;
    }
    // A wanted handle must be a sound handle whose slot is free.
    if (wantedHandle < 0 || HandleKindOf(wantedHandle) != SOUND_HANDLE_KIND) return -1;
    // Asks the table for the wanted handle's own slot; AddSoundData takes any negative answer as
    // failure.
    return ChooseHandleSlot(&g_Sound.handles, HandleSlotOf(wantedHandle));
}

// Locks size bytes from the buffer's start and copies the data across the one or two regions the
// lock gives: for size 1000 with regions of 600 and 400 bytes, the first 600 bytes go to region1
// and the last 400 go to region2. A null data pointer copies nothing but still locks and unlocks.
int CopyIntoBuffer(SoundBufferEntry* entry, const uint8_t* data, int size) {
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    if (LockSoundBufferEntry(entry, 0, uint32_t(size), &region1, &bytes1, &region2, &bytes2) != 0) {
        return WriteLog("サウンドデータの転送に失敗しました_1");
    }
    // The regions together never hold more than the locked size.
    uint32_t first = bytes1 < uint32_t(size) ? bytes1 : uint32_t(size);
    if (region1 && data) memcpy(region1, data, first);
    if (region2 && data) {
        uint32_t rest = uint32_t(size) - first;
        memcpy(region2, data + first, bytes2 < rest ? bytes2 : rest);
    }
    // Unlocks with the region sizes the lock gave, not with the bytes that were copied.
    if (UnlockSoundBufferEntry(entry, region1, bytes1, region2, bytes2) != 0) {
        return WriteLog("サウンドデータの転送に失敗しました_2");
    }
    return 0;
}

}  // namespace

// The slots behind g_Sound.handles.
static HandleSlot g_soundSlots[MaxSoundHandles];
// The device and buffer pointers start null, and the handle table is built over g_soundSlots with
// MaxSoundHandles slots.
SoundSystem g_Sound = {
    nullptr, nullptr, nullptr, {SOUND_HANDLE_KIND, MaxSoundHandles, HANDLE_SLOT_AT_END, g_soundSlots}, {},
};

// The checks run in order, so zero or a negative stated length, such as the -1 of a source that
// states nothing, is EMPTY and never TOO_LARGE; LoadSoundFromMemory lets such sounds through to be
// decoded. Because the size is 64-bit, a stated length beyond int range is still TOO_LARGE.
int SoundDataSizeProblem(int64_t size) {
    if (size <= 0) return SOUND_DATA_EMPTY;
    if (size < AUDIO_BUFFER_MIN_BYTES) return SOUND_DATA_TOO_SMALL;
    if (size > AUDIO_BUFFER_MAX_BYTES) return SOUND_DATA_TOO_LARGE;
    return 0;
}

// Each problem is one log line, and WriteLog's -1 is the result; a fitting size logs nothing and
// gives 0.
int CheckSoundDataSize(int64_t size) {
    switch (SoundDataSizeProblem(size)) {
    case SOUND_DATA_EMPTY: return WriteLog("サウンドデータが空のためバッファを作成できません\n");
    case SOUND_DATA_TOO_SMALL: return WriteLog("サウンドデータが小さすぎるためバッファを作成できません\n");
    case SOUND_DATA_TOO_LARGE: return WriteLog("サウンドデータが大きすぎるためバッファを作成できません\n");
    default: return 0;
    }
}

int SoundDeviceExists(void) { return g_Sound.device != nullptr; }

SoundRecord* GetSoundRecord(int handle) {
    // Without a device no handle is valid, whatever the table holds.
    if (!g_Sound.device) return nullptr;
    return static_cast<SoundRecord*>(LookupHandle(&g_Sound.handles, handle));
}

int AddSoundData(int wantedHandle) {
    int slot = ChooseSlot(wantedHandle);
    if (slot < 0) return -1;
    // The record is zero-filled, so a new handle has no buffers, no valid entries and no PCM data;
    // DeleteSoundHandle relies on this when a load fails early.
    SoundRecord* record = static_cast<SoundRecord*>(TrackedAllocZeroed(sizeof(SoundRecord), "", 0));
    if (!record) return WriteLog("メモリ領域の確保に失敗しました in AddSoundData");
    // A wanted handle's check number is passed on to MakeHandle; a new handle passes -1.
    int check = wantedHandle == -1 ? -1 : HandleCheckOf(wantedHandle);
    return MakeHandle(&g_Sound.handles, slot, check, record);
}

int CreateSoundBuffers(const WaveFormat* format, int size, int count, int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record || !format) return -1;
    if (count > MaxSoundBuffers) count = MaxSoundBuffers;
    // A size no buffer takes is refused here rather than left to the device,
    // whose refusal would end the program.
    if (count > 0 && CheckSoundDataSize(size) != 0) return -1;
    int created = 0;
    for (int i = 0; i < count; ++i) {
        AudioBuffer* buffer = nullptr;
        // The first buffer is tried with FIRST_BUFFER_FLAGS and then with FALLBACK_BUFFER_FLAGS;
        // if both fail, the program ends.
        if (i == 0) {
            AudioBufferDesc desc = {FIRST_BUFFER_FLAGS, uint32_t(size), format};
            if (AudioCreateSoundBuffer(g_Sound.device, &desc, &buffer) != AUDIO_OK) {
                desc.flags = FALLBACK_BUFFER_FLAGS;
                if (AudioCreateSoundBuffer(g_Sound.device, &desc, &buffer) != AUDIO_OK) {
                    FatalExit("DirectSoundBuffer の作成に失敗しました");
                }
            }
        } else if (AudioDuplicateSoundBuffer(g_Sound.device, record->buffers[0].buffer, &buffer) != AUDIO_OK) {
            break;
        }
        record->buffers[i].buffer = buffer;
        record->buffers[i].valid = 1;
        created += 1;
    }
    // Entries past bufferCount stay invalid, as the zero-filled record left them.
    record->bufferCount = created;
    return 0;
}

int WriteSoundBuffers(int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    // Stops at the first buffer that fails, leaving the later buffers unwritten.
    for (int i = 0; i < record->bufferCount; ++i) {
        if (CopyIntoBuffer(&record->buffers[i], record->pcmData, record->pcmSize) != 0) return -1;
    }
    return 0;
}

int DeleteSoundHandle(int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    if (record->buffers[0].valid) StopSound(handle);
    // Every entry is released; entries that were never made give -1 and are passed over.
    for (int i = 0; i < MaxSoundBuffers; ++i) ReleaseSoundBufferEntry(&record->buffers[i]);
    if (record->pcmData) TrackedFree(record->pcmData);
    // The slot is freed before the record it pointed to.
    FreeHandle(&g_Sound.handles, handle);
    TrackedFree(record);
    return 0;
}

int DeleteAllSoundHandles(void) {
    if (!g_Sound.device) return -1;
    for (int handle = FirstHandle(&g_Sound.handles); handle != -1; handle = NextHandle(&g_Sound.handles, handle)) {
        DeleteSoundHandle(handle);
    }
    return 0;
}

int ReleaseSoundBufferEntry(SoundBufferEntry* entry) {
    // Marking the entry invalid makes a second release, and any later call on the entry, give -1.
    if (!entry->valid) return -1;
    AudioBufferRelease(entry->buffer);
    entry->buffer = nullptr;
    entry->valid = 0;
    return 0;
}

int PlaySoundBufferEntry(SoundBufferEntry* entry, int looping) {
    if (!entry->valid) return -1;
    AudioBufferPlay(entry->buffer, 0, 0, looping ? AUDIO_PLAY_LOOPING : 0);
    return 0;
}

int StopSoundBufferEntry(SoundBufferEntry* entry) {
    if (!entry->valid) return -1;
    AudioBufferStop(entry->buffer);
    return 0;
}

int GetSoundBufferEntryStatus(SoundBufferEntry* entry, uint32_t* status) {
    if (!entry->valid) return -1;
    return AudioBufferGetStatus(entry->buffer, status) == AUDIO_OK ? 0 : -1;
}

int LockSoundBufferEntry(SoundBufferEntry* entry, uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1,
                         void** region2, uint32_t* bytes2) {
    if (!entry->valid) return -1;
    return AudioBufferLock(entry->buffer, offset, bytes, region1, bytes1, region2, bytes2, 0) == AUDIO_OK ? 0 : -1;
}

int UnlockSoundBufferEntry(SoundBufferEntry* entry, void* region1, uint32_t bytes1, void* region2, uint32_t bytes2) {
    if (!entry->valid) return -1;
    return AudioBufferUnlock(entry->buffer, region1, bytes1, region2, bytes2) == AUDIO_OK ? 0 : -1;
}

int GetSoundBufferEntryPosition(SoundBufferEntry* entry, uint32_t* playCursor) {
    if (!entry->valid) return -1;
    *playCursor = 0;
    return AudioBufferGetCurrentPosition(entry->buffer, playCursor, nullptr) == AUDIO_OK ? 0 : -1;
}

int SetSoundBufferEntryPosition(SoundBufferEntry* entry, uint32_t playCursor) {
    if (!entry->valid) return -1;
    return AudioBufferSetCurrentPosition(entry->buffer, playCursor) == AUDIO_OK ? 0 : -1;
}
