// Playback control: buffer rotation, the top-position flag, the play types
// and positions in milliseconds, on the dummy driver's real-time clock.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/system_state.h"
#include "platform/os/clock.h"
#include "platform/os/sleep.h"
#include "sound_fixture.h"
#include "zavik/zavik.h"

using soundtest::MakeSilentSound;
using soundtest::SoundTest;

namespace {

const WaveFormat kCd = PcmWaveFormat(2, 44100, 16);

uint32_t Cursor(int handle, int buffer) {
    uint32_t cursor = 0;
    GetSoundBufferEntryPosition(&GetSoundRecord(handle)->buffers[buffer], &cursor);
    return cursor;
}

int Playing(int handle, int buffer) {
    uint32_t status = 0;
    GetSoundBufferEntryStatus(&GetSoundRecord(handle)->buffers[buffer], &status);
    return (status & AUDIO_STATUS_PLAYING) ? 1 : 0;
}

// Waits until the cursor of the buffer has moved off where it is.
void WaitForProgress(int handle, int buffer) {
    uint32_t start = Cursor(handle, buffer);
    uint32_t until = OsMultimediaTime() + 2000;
    while (Cursor(handle, buffer) == start && int32_t(OsMultimediaTime() - until) < 0) OsSleep(2);
}

TEST_F(SoundTest, MillisecondsAndBytes) {
    struct Case {
        WaveFormat format;
        int milliseconds;
        uint32_t cursor;       // where the device puts it (whole frames)
        int readBack;
    } cases[] = {
        {kCd, 1000, 176400, 1000},
        {kCd, 7, 1232, 6},               // 1234.8 bytes, on the frame below
        {PcmWaveFormat(1, 22050, 8), 1000, 22050, 1000},
        {PcmWaveFormat(1, 11025, 16), 333, 7342, 332},   // 7342.65 bytes
        {PcmWaveFormat(2, 48000, 8), 1500, 144000, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.samplesPerSec << "Hz " << c.milliseconds << "ms");
        int handle = MakeSilentSound(c.format, 2000, 1);
        EXPECT_EQ(SetSoundPlayPosition(c.milliseconds, handle), 0);
        EXPECT_EQ(Cursor(handle, 0), c.cursor);
        EXPECT_EQ(GetSoundPlayPosition(handle), c.readBack);
    }
    int handle = MakeSilentSound(kCd, 2000, 1);
    SetSoundBufferEntryPosition(&GetSoundRecord(handle)->buffers[0], 176399);
    EXPECT_EQ(Cursor(handle, 0), 176396u);   // the device keeps whole frames
    SetSoundPlayPosition(1000, handle);
    SetSoundBufferEntryPosition(&GetSoundRecord(handle)->buffers[0], 176396);
    EXPECT_EQ(GetSoundPlayPosition(handle), 999);
    // Outside the sound the cursor stays where it was.
    SetSoundPlayPosition(500, handle);
    EXPECT_EQ(SetSoundPlayPosition(-20, handle), 0);
    EXPECT_EQ(SetSoundPlayPosition(2000, handle), 0);
    EXPECT_EQ(SetSoundPlayPosition(0x7FFFFFFF, handle), 0);
    EXPECT_EQ(GetSoundPlayPosition(handle), 500);
}

TEST_F(SoundTest, StartsRotateThroughTheBuffersAndStopStopsThemAll) {
    int handle = MakeSilentSound(kCd, 2000, 3);
    SoundRecord* record = GetSoundRecord(handle);
    EXPECT_EQ(record->currentBuffer, 0);
    const int expected[] = {1, 2, 0};
    for (int buffer : expected) {
        ASSERT_EQ(StartSound(handle, ZV_PLAY_BACK, 1), 0);
        EXPECT_EQ(record->currentBuffer, buffer);
        EXPECT_EQ(Playing(handle, buffer), 1);
    }
    EXPECT_EQ(IsSoundPlaying(handle), 1);
    WaitForProgress(handle, 0);
    EXPECT_EQ(StopSound(handle), 0);
    EXPECT_EQ(IsSoundPlaying(handle), 0);
    // Stopping keeps the cursors.
    uint32_t kept[3];
    for (int i = 0; i < 3; ++i) kept[i] = Cursor(handle, i);
    EXPECT_GT(kept[1], 0u);
    OsSleep(50);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Cursor(handle, i), kept[i]);
}

TEST_F(SoundTest, OnePlayingBufferAndTheTopFlag) {
    int handle = MakeSilentSound(kCd, 2000, 1);
    ASSERT_EQ(SetSoundPlayPosition(1000, handle), 0);
    ASSERT_EQ(StartSound(handle, ZV_PLAY_BACK, 0), 0);
    WaitForProgress(handle, 0);
    // Flag 0 on a playing sound changes nothing.
    uint32_t before = Cursor(handle, 0);
    EXPECT_GT(before, 176400u);
    EXPECT_EQ(StartSound(handle, ZV_PLAY_BACK, 0), 0);
    EXPECT_GE(Cursor(handle, 0), before);
    // Flag 1 restarts from the top.
    EXPECT_EQ(StartSound(handle, ZV_PLAY_BACK, 1), 0);
    EXPECT_LT(Cursor(handle, 0), 176400u / 2);
    EXPECT_EQ(IsSoundPlaying(handle), 1);
}

TEST_F(SoundTest, APositionSetBeforeAStartIsWhereTheNextBufferBegins) {
    int handle = MakeSilentSound(kCd, 3000, 3);
    ASSERT_EQ(SetSoundPlayPosition(1000, handle), 0);
    ASSERT_EQ(StartSound(handle, ZV_PLAY_BACK, 0), 0);
    EXPECT_EQ(GetSoundRecord(handle)->currentBuffer, 1);
    int first = GetSoundPlayPosition(handle);
    EXPECT_GE(first, 1000);
    WaitForProgress(handle, 1);
    EXPECT_GT(GetSoundPlayPosition(handle), first);
    EXPECT_LT(GetSoundPlayPosition(handle), 2000);
}

TEST_F(SoundTest, TopFlagTwoStopsTheNextBufferAndGoesOnFromTheCursor) {
    int handle = MakeSilentSound(kCd, 3000, 2);
    ASSERT_EQ(StartSound(handle, ZV_PLAY_BACK, 1), 0);   // buffer 1 from the top
    ASSERT_EQ(StartSound(handle, ZV_PLAY_BACK, 1), 0);   // buffer 0 from the top
    ASSERT_EQ(SetSoundPlayPosition(2000, handle), 0);
    ASSERT_GE(Cursor(handle, 0), 352800u);
    // Flag 0: buffer 1 plays, so it is left as it is.
    EXPECT_EQ(StartSound(handle, ZV_PLAY_BACK, 0), 0);
    EXPECT_EQ(GetSoundRecord(handle)->currentBuffer, 1);
    uint32_t cursor1 = Cursor(handle, 1);
    EXPECT_LT(cursor1, 176400u);
    // Flag 2: buffer 0 is stopped and goes on from buffer 1's cursor.
    EXPECT_EQ(StartSound(handle, ZV_PLAY_BACK, 2), 0);
    EXPECT_EQ(GetSoundRecord(handle)->currentBuffer, 0);
    EXPECT_EQ(Playing(handle, 0), 1);
    EXPECT_GE(Cursor(handle, 0), cursor1);
    EXPECT_LT(Cursor(handle, 0), 176400u);
}

TEST_F(SoundTest, PlayTypeThreeLoops) {
    int handle = MakeSilentSound(PcmWaveFormat(1, 22050, 16), 60, 1);
    ASSERT_EQ(StartSound(handle, ZV_PLAY_LOOP, 1), 0);
    OsSleep(250);
    EXPECT_EQ(IsSoundPlaying(handle), 1);
    uint32_t status = 0;
    GetSoundBufferEntryStatus(&GetSoundRecord(handle)->buffers[0], &status);
    EXPECT_TRUE(status & AUDIO_STATUS_LOOPING);
    EXPECT_EQ(StopSound(handle), 0);
    EXPECT_EQ(IsSoundPlaying(handle), 0);
}

TEST_F(SoundTest, PlayTypeZeroReturnsWhenTheSoundHasEnded) {
    int handle = MakeSilentSound(PcmWaveFormat(1, 22050, 16), 300, 2);
    uint32_t start = OsMultimediaTime();
    ASSERT_EQ(StartSound(handle, ZV_PLAY_WAIT, 1), 0);
    EXPECT_GE(OsMultimediaTime() - start, 250u);
    EXPECT_EQ(IsSoundPlaying(handle), 0);
    // Play type 1 returns at once: a minute of sound is still playing, near
    // its start.
    int minute = MakeSilentSound(PcmWaveFormat(1, 22050, 16), 60000, 1);
    ASSERT_EQ(StartSound(minute, ZV_PLAY_BACK, 1), 0);
    EXPECT_EQ(IsSoundPlaying(minute), 1);
    EXPECT_LT(Cursor(minute, 0), 22050u * 2 * 30);
}

TEST_F(SoundTest, PlayTypeZeroReturnsEarlyWhenTheProgramIsClosing) {
    int handle = MakeSilentSound(PcmWaveFormat(1, 22050, 16), 60000, 1);
    g_System.window.quit = 1;   // the message pump now says the program is to end
    ASSERT_EQ(StartSound(handle, ZV_PLAY_WAIT, 1), 0);
    // Still playing, near its start: the wait did not go on to the end.
    EXPECT_EQ(IsSoundPlaying(handle), 1);
    EXPECT_LT(Cursor(handle, 0), 22050u * 2 * 30);
    g_System.window.quit = 0;
}

TEST_F(SoundTest, StopSoundEndsAtABufferWhoseStatusFails) {
    int handle = MakeSilentSound(kCd, 2000, 3);
    for (int i = 0; i < 3; ++i) StartSound(handle, ZV_PLAY_BACK, 1);
    AudioInjectFault(AUDIO_FAULT_GET_STATUS, 1, 1);   // buffer 1's status fails
    EXPECT_EQ(StopSound(handle), -1);
    EXPECT_EQ(Playing(handle, 0), 0);
    EXPECT_EQ(Playing(handle, 1), 1);
    EXPECT_EQ(Playing(handle, 2), 1);
    // A failing status counts as not playing.
    AudioInjectFault(AUDIO_FAULT_GET_STATUS, 0, 3);
    EXPECT_EQ(IsSoundPlaying(handle), 0);
    // A failing status of the next buffer refuses the start.
    AudioInjectFault(AUDIO_FAULT_GET_STATUS, 0, 1);
    EXPECT_EQ(StartSound(handle, ZV_PLAY_BACK, 1), -1);
}

}  // namespace
