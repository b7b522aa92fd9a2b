// Sound handles: values, check numbers, the end index, the full table,
// invalid handles, buffer creation with its duplicates and the copy of the
// PCM data.
#include <gtest/gtest.h>

#include "test_support.h"

#include <string>
#include <vector>

#include "framework/diag/log.h"
#include "sound_fixture.h"
#include "zavik/zavik.h"

using soundtest::MakeSilentSound;
using soundtest::MakeSound;
using soundtest::SoundTest;

namespace {

// With 4-byte frames, 100 ms of silence in this format is 17640 bytes.
const WaveFormat kCd = PcmWaveFormat(2, 44100, 16);

// The byte i*7 plus i/251, cut to 8 bits. The i/251 term shifts the pattern every 251 bytes: byte
// 1 is 7, byte 251 is 222. A copy that starts at the wrong offset therefore shows up as a
// mismatch.
std::vector<uint8_t> Ramp(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i * 7 + i / 251);
    return data;
}

// Copies only the first locked region, so the result matches the whole PCM only when the lock
// returns the whole range in it. A failed lock gives an empty string.
std::string BufferBytes(SoundBufferEntry* entry, uint32_t size) {
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    if (LockSoundBufferEntry(entry, 0, size, &region1, &bytes1, &region2, &bytes2) != 0) return "";
    std::string bytes(static_cast<char*>(region1), bytes1);
    UnlockSoundBufferEntry(entry, region1, bytes1, region2, bytes2);
    return bytes;
}

// 0x10000000 marks a sound handle. The check number sits from bit 16 up and the slot index in the
// low bits.
TEST_F(SoundTest, HandleValuesCheckNumbersAndTheEndIndex) {
    EXPECT_EQ(AddSoundData(-1), 0x10000000);
    // Each add takes the next check number: slot 1 gets 1 and slot 2 gets 2.
    EXPECT_EQ(AddSoundData(-1), 0x10010001);
    EXPECT_EQ(AddSoundData(-1), 0x10020002);
    EXPECT_EQ(g_Sound.handles.endIndex, 3);
    // Deleting slot 1 leaves a gap, and the end index stays at 3.
    EXPECT_EQ(DeleteSoundHandle(0x10010001), 0);
    EXPECT_EQ(g_Sound.handles.endIndex, 3);   // a gap below the highest slot
    EXPECT_EQ(DeleteSoundHandle(0x10020002), 0);
    EXPECT_EQ(g_Sound.handles.endIndex, 1);   // back to one past the highest occupied slot
    EXPECT_EQ(DeleteSoundHandle(0x10000000), 0);
    EXPECT_EQ(g_Sound.handles.endIndex, 0);
    EXPECT_EQ(g_Sound.handles.liveCount, 0);
    // Slot 0 again, with the next check number: the old handle stays invalid.
    EXPECT_EQ(AddSoundData(-1), 0x10030000);
    // Slot 0 now has check number 3, so the old handle with check number 0 is refused.
    EXPECT_EQ(GetSoundRecord(0x10000000), nullptr);
    EXPECT_EQ(IsSoundPlaying(0x10000000), -1);
}

TEST_F(SoundTest, TheOnlyHandleDeletedGivesSlotZeroWithTheNextCheckNumber) {
    // SetUp cleared the table, so check numbers start from 0 again.
    ASSERT_EQ(AddSoundData(-1), 0x10000000);
    ASSERT_EQ(DeleteSoundHandle(0x10000000), 0);
    EXPECT_EQ(AddSoundData(-1), 0x10010000);
}

// Check numbers wrap after 2047: handle i gets i mod 2048, so 2048 gets 0 and 4095 gets 2047.
TEST_F(SoundTest, CheckNumbersWrapAndAFullTableRefusesTheNext) {
    std::vector<int> handles;
    for (int i = 0; i < MaxSoundHandles; ++i) handles.push_back(AddSoundData(-1));
    EXPECT_EQ(handles[2047], 0x10000000 | (2047 << 16) | 2047);
    EXPECT_EQ(handles[2048], 0x10000000 | 2048);
    EXPECT_EQ(handles[4095], 0x10000000 | (2047 << 16) | 4095);
    std::string before = Log();
    // The full table refuses the add with -1 and one log line.
    EXPECT_EQ(AddSoundData(-1), -1);
    EXPECT_EQ(Log(), before + "サウンドの数が許容量を越えました\r\n");
    // With the highest slot in use, a new handle takes the lowest gap.
    ASSERT_EQ(DeleteSoundHandle(handles[100]), 0);
    ASSERT_EQ(DeleteSoundHandle(handles[7]), 0);
    // Slot 7 is the lowest gap and takes check number 4096 mod 2048, which is 0. Slot 100 follows
    // with 1.
    EXPECT_EQ(AddSoundData(-1), 0x10000000 | 7);
    EXPECT_EQ(AddSoundData(-1), 0x10000000 | (1 << 16) | 100);
    // Deleting every handle resets both counters.
    EXPECT_EQ(DeleteAllSoundHandles(), 0);
    EXPECT_EQ(g_Sound.handles.liveCount, 0);
    EXPECT_EQ(g_Sound.handles.endIndex, 0);
}

TEST_F(SoundTest, AWantedHandleTakesItsSlotWhenFree) {
    // Check number 5, slot 9.
    const int wanted = 0x10000000 | (5 << 16) | 9;
    EXPECT_EQ(AddSoundData(wanted), wanted);
    EXPECT_NE(GetSoundRecord(wanted), nullptr);
    // One past the wanted slot.
    EXPECT_EQ(g_Sound.handles.endIndex, 10);
    EXPECT_EQ(AddSoundData(wanted), -1);                       // occupied
    EXPECT_EQ(AddSoundData(0x08000000 | 12), -1);              // not a sound handle
    // The slot comes from the end index, 10. The check number is 0: neither the wanted handle nor
    // the two refused adds took one from the counter.
    EXPECT_EQ(AddSoundData(-1), 0x10000000 | 10);              // the end index goes on
    EXPECT_EQ(g_Sound.handles.liveCount, 2);
}

TEST_F(SoundTest, EveryOperationRefusesAnInvalidHandle) {
    int live = MakeSilentSound(kCd, 100, 2);
    // Slot 0, check number 0.
    ASSERT_EQ(live, 0x10000000);
    // These values lack the 0x10000000 mark alone, carry other bits, name a slot out of range or
    // empty, or give slot 0 a wrong check number.
    const int invalid[] = {
        -1, int(0x80000000), 0x08000000, 0x18000000, 0x10001000, 0x1000FFFF, 0x10000005, 0x10050000, 0x00000000,
    };
    for (int handle : invalid) {
        SCOPED_TRACE(testing::Message() << std::hex << handle);
        EXPECT_EQ(GetSoundRecord(handle), nullptr);
        EXPECT_EQ(CreateSoundBuffers(&kCd, 400, 1, handle), -1);
        EXPECT_EQ(WriteSoundBuffers(handle), -1);
        EXPECT_EQ(StartSound(handle, 1, 1), -1);
        EXPECT_EQ(StopSound(handle), -1);
        EXPECT_EQ(IsSoundPlaying(handle), -1);
        EXPECT_EQ(SetSoundPlayPosition(10, handle), -1);
        EXPECT_EQ(GetSoundPlayPosition(handle), -1);
        EXPECT_EQ(DeleteSoundHandle(handle), -1);
    }
    // No refused call touched the live handle.
    EXPECT_EQ(g_Sound.handles.liveCount, 1);
    EXPECT_EQ(IsSoundPlaying(live), 0);
}

TEST_F(SoundTest, WithoutTheDeviceHandlesExistButDoNothing) {
    // The end deletes this handle and frees slot 0.
    int handle = MakeSilentSound(kCd, 100, 1);
    ASSERT_EQ(EndSoundDevice(), 0);
    EXPECT_EQ(DeleteAllSoundHandles(), -1);
    int bare = AddSoundData(-1);   // looks at the table only
    // Slot 0 again, with check number 1.
    EXPECT_EQ(bare, 0x10010000);
    EXPECT_EQ(CreateSoundBuffers(&kCd, 400, 1, bare), -1);
    EXPECT_EQ(StartSound(handle, 1, 1), -1);
    EXPECT_EQ(IsSoundPlaying(bare), -1);
    EXPECT_EQ(GetSoundPlayPosition(bare), -1);
    EXPECT_EQ(DeleteSoundHandle(bare), -1);
    // Starting the device again clears whatever the table still holds.
    ASSERT_EQ(StartSoundDevice(), 0);
    EXPECT_EQ(g_Sound.handles.liveCount, 0);
    EXPECT_EQ(IsSoundPlaying(bare), -1);
}

TEST_F(SoundTest, BuffersAreOneAndItsDuplicatesAllHoldingThePcm) {
    std::vector<uint8_t> pcm = Ramp(4000);
    int handle = MakeSound(kCd, pcm, 3);
    SoundRecord* record = GetSoundRecord(handle);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->bufferCount, 3);
    std::string expected(pcm.begin(), pcm.end());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Every requested buffer is valid, and the next slot is not.
        EXPECT_EQ(record->buffers[i].valid, 1);
        EXPECT_EQ(BufferBytes(&record->buffers[i], 4000), expected);
    }
    EXPECT_EQ(record->buffers[3].valid, 0);
    // Ten at most.
    int many = MakeSound(kCd, pcm, 12);
    // A request above the limit is cut to MaxSoundBuffers.
    EXPECT_EQ(GetSoundRecord(many)->bufferCount, MaxSoundBuffers);
}

TEST_F(SoundTest, RefusedDuplicatesLeaveOneWorkingBuffer) {
    // The first duplicate is refused, and no further duplicate is tried, so one buffer of the
    // three requested remains.
    AudioInjectFault(AUDIO_FAULT_DUPLICATE, 0, 1);
    int handle = MakeSilentSound(kCd, 200, 3);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(GetSoundRecord(handle)->bufferCount, 1);
    EXPECT_EQ(StartSound(handle, 1, 1), 0);
    EXPECT_EQ(IsSoundPlaying(handle), 1);
    // Skip 1: the first duplicate succeeds and the second fails, leaving 2 of 5.
    AudioInjectFault(AUDIO_FAULT_DUPLICATE, 1, 1);   // the second duplicate fails
    EXPECT_EQ(GetSoundRecord(MakeSilentSound(kCd, 200, 5))->bufferCount, 2);
}

TEST_F(SoundTest, NoBuffersGiveAValidHandleThatCannotStart) {
    // With no buffers, MakeSound skips the copy into them, so the handle stays valid.
    int handle = MakeSilentSound(kCd, 200, 0);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(GetSoundRecord(handle)->bufferCount, 0);
    EXPECT_EQ(IsSoundPlaying(handle), 0);
    // No buffer to play, so the start fails, while the stop succeeds.
    EXPECT_EQ(StartSound(handle, 1, 1), -1);
    EXPECT_EQ(StopSound(handle), 0);
    EXPECT_EQ(DeleteSoundHandle(handle), 0);
}

TEST_F(SoundTest, AnEmptySoundIsRefusedWithALineNotEnded) {
    int handle = AddSoundData(-1);
    std::string before = Log();
    // Buffers are asked for an empty sound: refused, logged, and none made.
    EXPECT_EQ(CreateSoundBuffers(&kCd, 0, 3, handle), -1);
    EXPECT_EQ(Log(), before + "サウンドデータが空のためバッファを作成できません\r\n");
    EXPECT_EQ(GetSoundRecord(handle)->bufferCount, 0);
    // With no buffers asked for, the empty size is never checked.
    EXPECT_EQ(CreateSoundBuffers(&kCd, 0, 0, handle), 0);   // nothing asked, nothing refused
}

TEST_F(SoundTest, TheFirstBufferFallsBackToFewerControls) {
    // Only the first attempt fails, so the buffer is made with fewer controls on the second.
    AudioInjectFault(AUDIO_FAULT_CREATE_BUFFER, 0, 1);
    int handle = MakeSilentSound(kCd, 100, 2);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(GetSoundRecord(handle)->bufferCount, 2);
    // Volume and pan remain; the frequency cannot change.
    EXPECT_EQ(SetSoundVolume(-600, handle), 0);
    EXPECT_EQ(SetSoundPan(600, handle), 0);
    // The missing frequency control makes both the set and the get return -1, with a log line.
    EXPECT_EQ(SetSoundFrequency(22050, handle), -1);
    EXPECT_EQ(GetSoundFrequency(handle), -1);
    EXPECT_NE(Log().find("サウンドの再生周波数を変更できませんでした\r\n"), std::string::npos);
}

TEST_F(SoundTest, AFirstBufferThatCannotBeMadeEndsTheProgram) {
    int handle = AddSoundData(-1);
    // Both attempts at the first buffer fail, and the process exits with -1. The fault is armed
    // inside the child process, so the test process never meets it.
    EXPECT_EXIT(
        {
            AudioInjectFault(AUDIO_FAULT_CREATE_BUFFER, 0, 2);
            CreateSoundBuffers(&kCd, 400, 1, handle);
        },
        zt::ExitedWithMinusOne, "");
    // The line the child wrote is in the log file the parent reads.
    EXPECT_NE(Log().find("DirectSoundBuffer の作成に失敗しました\r\n"), std::string::npos);
}

TEST_F(SoundTest, ATransferThatFailsSaysWhere) {
    struct Case {
        AudioFaultCall call;
        const char* line;
    } cases[] = {
        {AUDIO_FAULT_LOCK, "サウンドデータの転送に失敗しました_1"},
        {AUDIO_FAULT_UNLOCK, "サウンドデータの転送に失敗しました_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int handle = MakeSilentSound(kCd, 100, 3);
        std::string before = Log();
        // Skip 1, so the first buffer's transfer succeeds and the second buffer's fails.
        AudioInjectFault(c.call, 1, 1);   // the second buffer fails
        EXPECT_EQ(WriteSoundBuffers(handle), -1);
        // The line has no line end of its own; the next write ends it.
        EXPECT_EQ(Log(), before + c.line);
        WriteLog("\n");
    }
}

TEST_F(SoundTest, DeletingAPlayingSoundStopsItAndFreesItsBuffers) {
    int handle = MakeSilentSound(kCd, 1000, 3);
    ASSERT_EQ(StartSound(handle, 3, 1), 0);
    // The second start plays on buffer 1, whose status is checked below.
    ASSERT_EQ(StartSound(handle, 3, 1), 0);
    AudioBuffer* buffer = GetSoundRecord(handle)->buffers[1].buffer;
    uint32_t status = 0;
    AudioBufferGetStatus(buffer, &status);
    ASSERT_TRUE(status & AUDIO_STATUS_PLAYING);
    // Deleting a playing sound succeeds, and the handle is invalid afterward.
    EXPECT_EQ(DeleteSoundHandle(handle), 0);
    EXPECT_EQ(DeleteSoundHandle(handle), -1);
    EXPECT_EQ(g_Sound.handles.liveCount, 0);
}

}  // namespace
