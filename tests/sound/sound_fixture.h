// A started sound device in a fresh start directory with an open log, and
// sounds made from PCM the tests generate.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/diag/tracked_memory.h"
#include "framework/sound/sound_device.h"
#include "framework/sound/sound_handles.h"
#include "platform/audio/audio_test_hooks.h"
#include "test_support.h"

namespace soundtest {


// A handle filled the way the loaders fill one: record, buffers, the PCM
// block handed to the record, then the copy into every buffer. -1 when a
// step fails.
inline int MakeSound(const WaveFormat& format, const std::vector<uint8_t>& pcm, int count) {
    int handle = AddSoundData(-1);
    if (handle == -1) return -1;
    if (CreateSoundBuffers(&format, int(pcm.size()), count, handle) != 0) {
        DeleteSoundHandle(handle);
        return -1;
    }
    SoundRecord* record = GetSoundRecord(handle);
    record->format = format;
    record->pcmData = static_cast<uint8_t*>(TrackedAlloc(int(pcm.size()) > 0 ? int(pcm.size()) : 1, "", 0));
    memcpy(record->pcmData, pcm.data(), pcm.size());
    record->pcmSize = int(pcm.size());
    if (record->bufferCount > 0 && WriteSoundBuffers(handle) != 0) {
        DeleteSoundHandle(handle);
        return -1;
    }
    return handle;
}

// Silence of the given length.
inline int MakeSilentSound(const WaveFormat& format, int milliseconds, int count) {
    size_t bytes = size_t(format.avgBytesPerSec) * size_t(milliseconds) / 1000;
    bytes -= bytes % format.blockAlign;
    return MakeSound(format, std::vector<uint8_t>(bytes, format.bitsPerSample == 8 ? 0x80 : 0), count);
}

class SoundTest : public zt::LoggedTest {
protected:
    void SetUp() override {
        zt::LoggedTest::SetUp();
        ASSERT_EQ(StartSoundDevice(), 0);
        // The check numbers go on for the life of the process; each case
        // counts from the first handle, as in a program of its own.
        ClearHandleTable(&g_Sound.handles);
    }
    void TearDown() override {
        EndSoundDevice();
        zt::LoggedTest::TearDown();
    }
};

}  // namespace soundtest
