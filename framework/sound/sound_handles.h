// Sound handles: a handle is 0x10000000 + check number * 65536 + slot
// index; its record holds the sound's buffers and PCM data. All calls run on
// the application thread, and every handle call gives -1 for a handle that
// is not valid (or when the sound device is not started).
#pragma once

#include <cstdint>

#include "framework/sound/sound_system.h"
#include "zavik/zavik.h"

// -1 for a new handle (the form the loaders use), or a handle whose slot is
// free. Returns the handle or -1. Does not look at the device.
int AddSoundData(int wantedHandle);
// Why a buffer cannot hold PCM of this many bytes: nothing, fewer bytes than
// the smallest buffer, more than the largest; 0 when it can.
enum { SOUND_DATA_EMPTY = 1, SOUND_DATA_TOO_SMALL = 2, SOUND_DATA_TOO_LARGE = 3 };
int SoundDataSizeProblem(int64_t size);
// The same, said in the log: 0, or -1 after a line with the reason.
int CheckSoundDataSize(int64_t size);
// Makes the handle's buffers: the first from the format and size, the others
// duplicates of it (fewer when duplicating fails). A size no buffer takes is
// refused with -1 and a log line saying why; a first buffer of a fitting
// size that cannot be made ends the program.
int CreateSoundBuffers(const WaveFormat* format, int size, int count, int handle);
// Copies the record's PCM data into every buffer of the handle.
int WriteSoundBuffers(int handle);

// The record of a valid handle, or null.
SoundRecord* GetSoundRecord(int handle);
// 1 while the sound device is started.
int SoundDeviceExists(void);

// Buffer entry calls: -1 for an entry that is not valid, else 0 unless said.
int ReleaseSoundBufferEntry(SoundBufferEntry* entry);
int PlaySoundBufferEntry(SoundBufferEntry* entry, int looping);   // 0 whatever the device answers
int StopSoundBufferEntry(SoundBufferEntry* entry);
int GetSoundBufferEntryStatus(SoundBufferEntry* entry, uint32_t* status);   // -1 when the device fails
int LockSoundBufferEntry(SoundBufferEntry* entry, uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1,
                         void** region2, uint32_t* bytes2);
int UnlockSoundBufferEntry(SoundBufferEntry* entry, void* region1, uint32_t bytes1, void* region2, uint32_t bytes2);
int GetSoundBufferEntryPosition(SoundBufferEntry* entry, uint32_t* playCursor);
int SetSoundBufferEntryPosition(SoundBufferEntry* entry, uint32_t playCursor);
