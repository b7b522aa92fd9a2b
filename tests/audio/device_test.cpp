// The sound device on SDL's dummy driver (set by CTest): buffers, locks,
// play state, cursors, the driver fallback and the report's enumeration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_test_hooks.h"
#include "platform/os/clock.h"
#include "platform/os/sleep.h"

namespace {


// Each test starts from a device that is created, initialized on the default driver and set to
// priority level, in that order. Buffers are refused before a cooperative level is set, and calls
// made before Initialize get AUDIO_ERR_UNINITIALIZED.
class Device : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(AudioCreateDevice(&device_), AUDIO_OK);
        ASSERT_EQ(AudioInitialize(device_, nullptr), AUDIO_OK);
        ASSERT_EQ(AudioSetCooperativeLevel(device_, nullptr, AUDIO_COOP_PRIORITY), AUDIO_OK);
    }
    // Buffers are released before the device. A test that releases a Make buffer itself must first
    // erase it from buffers_, and a test that releases the device sets device_ to null.
    void TearDown() override {
        for (AudioBuffer* buffer : buffers_) AudioBufferRelease(buffer);
        if (device_) AudioReleaseDevice(device_);
    }
    // Make asks for a static, global-focus buffer. On failure it returns nullptr and tracks
    // nothing, so refused formats need no cleanup.
    AudioBuffer* Make(const WaveFormat& format, uint32_t bytes) {
        AudioBufferDesc desc = {AUDIO_BUFFER_STATIC | AUDIO_BUFFER_GLOBAL_FOCUS, bytes, &format};
        AudioBuffer* buffer = nullptr;
        if (AudioCreateSoundBuffer(device_, &desc, &buffer) != AUDIO_OK) return nullptr;
        buffers_.push_back(buffer);
        return buffer;
    }
    uint32_t PlayCursor(AudioBuffer* buffer) {
        // The value starts at 0xFFFFFFFF so that a call that writes nothing shows up as a wrong
        // cursor rather than as 0.
        uint32_t play = 0xFFFFFFFF;
        EXPECT_EQ(AudioBufferGetCurrentPosition(buffer, &play, nullptr), AUDIO_OK);
        return play;
    }
    uint32_t Status(AudioBuffer* buffer) {
        uint32_t status = 0xFFFFFFFF;
        EXPECT_EQ(AudioBufferGetStatus(buffer, &status), AUDIO_OK);
        return status;
    }
    // Waits up to the time for the buffer to stop; 1 once it has.
    int WaitStopped(AudioBuffer* buffer, int milliseconds) {
        uint32_t until = OsMultimediaTime() + uint32_t(milliseconds);
        while (Status(buffer) & AUDIO_STATUS_PLAYING) {
            // The deadline is checked through a signed difference, so the check still holds when
            // the 32-bit millisecond clock wraps past zero.
            if (int32_t(OsMultimediaTime() - until) > 0) return 0;
            OsSleep(2);
        }
        return 1;
    }

    AudioDevice* device_ = nullptr;
    std::vector<AudioBuffer*> buffers_;
};

TEST_F(Device, CapsAndThePrimaryFormat) {
    AudioCaps caps = {};
    ASSERT_EQ(AudioGetCaps(device_, &caps), AUDIO_OK);
    EXPECT_EQ(caps.flags & 0xF0F, 0xF0Fu);   // 8/16 bit, mono/stereo, primary and secondary
    EXPECT_LE(caps.minSecondarySampleRate, 8000u);
    EXPECT_GE(caps.maxSecondarySampleRate, 96000u);

    // The primary buffer takes no size or format in its description.
    AudioBufferDesc desc = {AUDIO_BUFFER_PRIMARY, 0, nullptr};
    AudioBuffer* primary = nullptr;
    ASSERT_EQ(AudioCreateSoundBuffer(device_, &desc, &primary), AUDIO_OK);
    AudioBuffer* again = nullptr;
    // Asking again hands back the same primary buffer with one more reference, so the two releases
    // below count down to 1 and then 0.
    ASSERT_EQ(AudioCreateSoundBuffer(device_, &desc, &again), AUDIO_OK);
    EXPECT_EQ(again, primary);
    WaveFormat format = PcmWaveFormat(1, 22050, 8);
    EXPECT_EQ(AudioBufferSetFormat(primary, &format), AUDIO_OK);
    WaveFormat got = {};
    // The format read back must match the one set, byte for byte.
    AudioBufferGetFormat(primary, &got);
    EXPECT_EQ(memcmp(&got, &format, sizeof format), 0);
    WaveFormat bad = PcmWaveFormat(3, 22050, 16);
    EXPECT_EQ(AudioBufferSetFormat(primary, &bad), AUDIO_ERR_BAD_FORMAT);
    uint32_t status = 0;
    EXPECT_EQ(AudioBufferGetStatus(primary, &status), AUDIO_OK);
    // The primary reports playing without any Play call.
    EXPECT_TRUE(status & AUDIO_STATUS_PLAYING);
    EXPECT_EQ(AudioBufferRelease(again), 1);
    EXPECT_EQ(AudioBufferRelease(primary), 0);
}

// Refused here: 0 bytes, 3 bytes (not a whole 4-byte frame of 2-channel 16-bit), three channels,
// 24 bits, 50 Hz and 0x10000000 bytes. 4 bytes of mono 16-bit are two whole frames and pass.
TEST_F(Device, SecondaryBuffersTakeAnyPcmFormatAndRefuseTheRest) {
    struct Case {
        WaveFormat format;
        uint32_t bytes;
        int made;
    } cases[] = {
        {PcmWaveFormat(1, 22050, 8), 100, 1},      {PcmWaveFormat(2, 44100, 16), 400, 1},   {PcmWaveFormat(1, 11025, 16), 4, 1},
        {PcmWaveFormat(2, 96000, 8), 1000, 1},     {PcmWaveFormat(2, 44100, 16), 0, 0},     {PcmWaveFormat(2, 44100, 16), 3, 0},
        {PcmWaveFormat(3, 44100, 16), 400, 0},     {PcmWaveFormat(2, 44100, 24), 400, 0},   {PcmWaveFormat(2, 50, 16), 400, 0},
        {PcmWaveFormat(2, 44100, 16), 0x10000000, 0},
    };
    cases[0].format.avgBytesPerSec = 0;   // not a reason to refuse
    WaveFormat oddAlign = PcmWaveFormat(2, 44100, 16);
    // 2 channels of 16 bits make 4-byte frames, so a block align of 3 disagrees with them.
    oddAlign.blockAlign = 3;
    WaveFormat notPcm = PcmWaveFormat(2, 44100, 16);
    // This is a format tag other than the one PcmWaveFormat sets.
    notPcm.formatTag = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.channels << "ch " << c.format.samplesPerSec << "Hz "
                                        << c.format.bitsPerSample << "bit " << c.bytes << " bytes");
        EXPECT_EQ(Make(c.format, c.bytes) != nullptr, c.made != 0);
    }
    EXPECT_EQ(Make(oddAlign, 400), nullptr);
    EXPECT_EQ(Make(notPcm, 400), nullptr);
    // A new buffer holds silence.
    AudioBuffer* buffer = Make(PcmWaveFormat(1, 22050, 8), 8);
    void* region = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(AudioBufferLock(buffer, 0, 0, &region, &bytes, nullptr, nullptr, AUDIO_LOCK_ENTIRE_BUFFER), AUDIO_OK);
    // 8-bit PCM is unsigned, so silence is 0x80 in every byte.
    EXPECT_EQ(std::string(static_cast<char*>(region), bytes), std::string(8, char(0x80)));
}

TEST_F(Device, LockGivesTheTwoRegionsOfAWrappingRange) {
    AudioBuffer* buffer = Make(PcmWaveFormat(2, 44100, 16), 400);
    ASSERT_NE(buffer, nullptr);
    // {300, 200} runs 100 bytes past the end of the 400-byte buffer, so it splits into 100 bytes
    // at offset 300 and 100 bytes from the start; {399, 400} gives 1 and 399. With
    // AUDIO_LOCK_ENTIRE_BUFFER the offset and size are ignored. An offset at the end, a size over
    // 400, or zero bytes are refused.
    struct Case {
        uint32_t offset, bytes, flags;
        int result;
        uint32_t firstOffset, firstBytes, secondBytes;
    } cases[] = {
        {0, 400, 0, AUDIO_OK, 0, 400, 0},
        {100, 200, 0, AUDIO_OK, 100, 200, 0},
        {300, 200, 0, AUDIO_OK, 300, 100, 100},
        {399, 400, 0, AUDIO_OK, 399, 1, 399},
        {123, 7, AUDIO_LOCK_ENTIRE_BUFFER, AUDIO_OK, 0, 400, 0},
        {400, 4, 0, AUDIO_ERR_INVALID_PARAM, 0, 0, 0},
        {0, 401, 0, AUDIO_ERR_INVALID_PARAM, 0, 0, 0},
        {0, 0, 0, AUDIO_ERR_INVALID_PARAM, 0, 0, 0},
    };
    // base is the start of the buffer's memory, and every region below is checked against it.
    uint8_t* base = nullptr;
    {
        void* region = nullptr;
        uint32_t bytes = 0;
        ASSERT_EQ(AudioBufferLock(buffer, 0, 400, &region, &bytes, nullptr, nullptr, 0), AUDIO_OK);
        base = static_cast<uint8_t*>(region);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.bytes);
        void* region1 = nullptr;
        // region2 is preset to a non-null value so the test can see the lock write nullptr when
        // there is no second region.
        void* region2 = reinterpret_cast<void*>(1);
        uint32_t bytes1 = 0, bytes2 = 0;
        ASSERT_EQ(AudioBufferLock(buffer, c.offset, c.bytes, &region1, &bytes1, &region2, &bytes2, c.flags), c.result);
        if (c.result != AUDIO_OK) continue;
        EXPECT_EQ(region1, base + c.firstOffset);
        EXPECT_EQ(bytes1, c.firstBytes);
        EXPECT_EQ(bytes2, c.secondBytes);
        EXPECT_EQ(region2, c.secondBytes ? base : nullptr);
        EXPECT_EQ(AudioBufferUnlock(buffer, region1, bytes1, region2, bytes2), AUDIO_OK);
    }
    // A wrapping range needs somewhere to put its second region.
    void* region1 = nullptr;
    uint32_t bytes1 = 0;
    EXPECT_EQ(AudioBufferLock(buffer, 300, 200, &region1, &bytes1, nullptr, nullptr, 0), AUDIO_ERR_INVALID_PARAM);
    uint8_t outside[4];
    // Unlock refuses a pointer outside the buffer and a range that runs past its end: 396 + 8 is
    // 404.
    EXPECT_EQ(AudioBufferUnlock(buffer, outside, 4, nullptr, 0), AUDIO_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioBufferUnlock(buffer, base + 396, 8, nullptr, 0), AUDIO_ERR_INVALID_PARAM);
}

TEST_F(Device, DuplicatesShareTheDataAndOutliveTheOriginal) {
    AudioBuffer* original = Make(PcmWaveFormat(1, 44100, 16), 8);
    AudioBuffer* duplicate = nullptr;
    ASSERT_EQ(AudioDuplicateSoundBuffer(device_, original, &duplicate), AUDIO_OK);
    void* region = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(AudioBufferLock(original, 0, 8, &region, &bytes, nullptr, nullptr, 0), AUDIO_OK);
    memcpy(region, "abcdefgh", 8);
    AudioBufferUnlock(original, region, bytes, nullptr, 0);
    AudioBufferSetCurrentPosition(original, 4);
    // Same data, own cursor and play state.
    EXPECT_EQ(PlayCursor(duplicate), 0u);
    void* shared = nullptr;
    ASSERT_EQ(AudioBufferLock(duplicate, 0, 8, &shared, &bytes, nullptr, nullptr, 0), AUDIO_OK);
    EXPECT_EQ(shared, region);
    AudioBufferPlay(duplicate, 0, 0, AUDIO_PLAY_LOOPING);
    EXPECT_EQ(Status(original), 0u);
    // The original was the first buffer that Make tracked. It is dropped from the list so that
    // TearDown does not release it again; the duplicate was never tracked.
    buffers_.erase(buffers_.begin());
    EXPECT_EQ(AudioBufferRelease(original), 0);
    // Releasing the original to 0 leaves the shared memory readable through the duplicate, which
    // keeps playing.
    EXPECT_EQ(memcmp(shared, "abcdefgh", 8), 0);
    EXPECT_EQ(Status(duplicate), uint32_t(AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING));
    EXPECT_EQ(AudioBufferRelease(duplicate), 0);
}

TEST_F(Device, CursorsStayOnWholeFramesInsideTheBuffer) {
    AudioBuffer* buffer = Make(PcmWaveFormat(2, 44100, 16), 400);
    // Frames are 4 bytes here, so 203 is rounded down to 200, the start of frame 50.
    EXPECT_EQ(AudioBufferSetCurrentPosition(buffer, 203), AUDIO_OK);
    EXPECT_EQ(PlayCursor(buffer), 200u);
    // 400 is one past the last byte, so it is refused and the cursor stays where it was.
    EXPECT_EQ(AudioBufferSetCurrentPosition(buffer, 400), AUDIO_ERR_INVALID_PARAM);
    EXPECT_EQ(PlayCursor(buffer), 200u);
    uint32_t play = 0, write = 0;
    AudioBufferGetCurrentPosition(buffer, &play, &write);
    EXPECT_EQ(write, play);   // stopped: nothing ahead is being mixed
}

// The dummy driver consumes the mix in real time, so positions move as they
// would on a sound card.
TEST_F(Device, PlayOnceEndsByItselfLoopingGoesOnStopKeepsTheCursor) {
    const WaveFormat format = PcmWaveFormat(1, 22050, 16);
    // This buffer is 5512 frames of 2 bytes, 11024 bytes; the loop buffer is 1102 frames, 2204
    // bytes.
    AudioBuffer* once = Make(format, 22050 / 4 * 2);       // 250 ms: several mix blocks
    AudioBuffer* loop = Make(format, 22050 / 20 * 2);      // 50 ms
    ASSERT_EQ(AudioBufferPlay(once, 0, 0, 0), AUDIO_OK);
    ASSERT_EQ(AudioBufferPlay(loop, 0, 0, AUDIO_PLAY_LOOPING), AUDIO_OK);
    EXPECT_EQ(Status(once), uint32_t(AUDIO_STATUS_PLAYING));
    EXPECT_EQ(Status(loop), uint32_t(AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING));
    EXPECT_TRUE(WaitStopped(once, 2000));
    // A play-once buffer that reached its end reports its cursor back at 0.
    EXPECT_EQ(PlayCursor(once), 0u);
    EXPECT_TRUE(Status(loop) & AUDIO_STATUS_PLAYING);
    OsSleep(30);
    // The loop is stopped after 30 ms of playing, and the cursor must then hold still through the
    // next 60 ms.
    EXPECT_EQ(AudioBufferStop(loop), AUDIO_OK);
    uint32_t stoppedAt = PlayCursor(loop);
    OsSleep(60);
    EXPECT_EQ(PlayCursor(loop), stoppedAt);
    EXPECT_EQ(Status(loop), 0u);
    // Playing again goes on from the kept cursor.
    EXPECT_EQ(AudioBufferSetCurrentPosition(once, 4000), AUDIO_OK);
    EXPECT_EQ(AudioBufferPlay(once, 0, 0, 0), AUDIO_OK);
    uint32_t until = OsMultimediaTime() + 2000;
    while (PlayCursor(once) == 4000 && int32_t(OsMultimediaTime() - until) < 0) OsSleep(2);
    EXPECT_GT(PlayCursor(once), 4000u);
    // The second argument of Play must be 0.
    EXPECT_EQ(AudioBufferPlay(once, 1, 0, 0), AUDIO_ERR_INVALID_PARAM);
}

TEST_F(Device, ReleasedDeviceLeavesItsBuffersReleasable) {
    AudioBuffer* buffer = Make(PcmWaveFormat(2, 44100, 16), 400);
    AudioBufferPlay(buffer, 0, 0, AUDIO_PLAY_LOOPING);
    // Releasing the device while a buffer plays leaves the buffer refusing play and reporting
    // stopped. device_ is cleared so that TearDown releases only the buffer.
    ASSERT_EQ(AudioReleaseDevice(device_), AUDIO_OK);
    device_ = nullptr;
    EXPECT_EQ(AudioBufferPlay(buffer, 0, 0, 0), AUDIO_ERR_UNINITIALIZED);
    EXPECT_EQ(Status(buffer), 0u);
}

TEST(DeviceStart, CallsBeforeInitializeAndASecondInitializeAreRefused) {
    AudioDevice* device = nullptr;
    ASSERT_EQ(AudioCreateDevice(&device), AUDIO_OK);
    AudioCaps caps;
    EXPECT_EQ(AudioGetCaps(device, &caps), AUDIO_ERR_UNINITIALIZED);
    EXPECT_EQ(AudioSetCooperativeLevel(device, nullptr, AUDIO_COOP_PRIORITY), AUDIO_ERR_UNINITIALIZED);
    int id = 1;
    // Id 1 finds no driver, while nullptr picks the default; a second Initialize after a
    // successful one is refused.
    EXPECT_EQ(AudioInitialize(device, &id), AUDIO_ERR_NO_DRIVER);
    ASSERT_EQ(AudioInitialize(device, nullptr), AUDIO_OK);
    EXPECT_EQ(AudioInitialize(device, nullptr), AUDIO_ERR_ALREADY_INITIALIZED);
    // Buffers wait for a cooperative level.
    WaveFormat format = PcmWaveFormat(2, 44100, 16);
    AudioBufferDesc desc = {AUDIO_BUFFER_STATIC, 400, &format};
    AudioBuffer* buffer = nullptr;
    EXPECT_EQ(AudioCreateSoundBuffer(device, &desc, &buffer), AUDIO_ERR_INVALID_CALL);
    // The dummy driver was chosen directly, not as a fallback, so there is no fallback reason to
    // report.
    EXPECT_EQ(AudioGetFallbackReason(device), nullptr);
    EXPECT_STREQ(AudioGetDriverName(device), "dummy");
    EXPECT_EQ(AudioReleaseDevice(device), AUDIO_OK);
}

TEST(DeviceStart, UnopenableOutputFallsBackToTheDummyDriver) {
    // The fault's arguments are the number of calls to let through, then the number to fail. Here
    // the first output open fails, and Initialize falls back to the dummy driver and records why.
    AudioInjectFault(AUDIO_FAULT_OPEN_OUTPUT, 0, 1);
    AudioDevice* device = nullptr;
    ASSERT_EQ(AudioCreateDevice(&device), AUDIO_OK);
    ASSERT_EQ(AudioInitialize(device, nullptr), AUDIO_OK);
    ASSERT_NE(AudioGetFallbackReason(device), nullptr);
    EXPECT_STREQ(AudioGetDriverName(device), "dummy");
    AudioReleaseDevice(device);
}

TEST(DeviceStart, InjectedFaultsSkipThenFail) {
    // With 1 skipped and 2 failed, the first and last of four creates succeed, and a failed create
    // leaves its pointer null.
    AudioInjectFault(AUDIO_FAULT_CREATE_DEVICE, 1, 2);
    AudioDevice* devices[4] = {};
    int results[4];
    for (int i = 0; i < 4; ++i) results[i] = AudioCreateDevice(&devices[i]);
    EXPECT_EQ(results[0], AUDIO_OK);
    EXPECT_NE(results[1], AUDIO_OK);
    EXPECT_NE(results[2], AUDIO_OK);
    EXPECT_EQ(results[3], AUDIO_OK);
    EXPECT_EQ(devices[1], nullptr);
    AudioReleaseDevice(devices[0]);
    AudioReleaseDevice(devices[3]);
}

struct Entry {
    std::string description, module;
    // withId is 1 when the enumeration passed a non-null id.
    int withId;
};

// Collect records each output; returning 1 asks for the next one, as DirectSoundEnumerate
// callbacks do.
int Collect(const void* id, const char* description, const char* module, void* context) {
    static_cast<std::vector<Entry>*>(context)->push_back({description, module, id != nullptr});
    return 1;
}

TEST(DeviceReport, TheDriverLibraryEnumeratesTheOutputsDefaultFirst) {
    AudioDevice* device = nullptr;
    ASSERT_EQ(AudioCreateDevice(&device), AUDIO_OK);
    ASSERT_EQ(AudioInitialize(device, nullptr), AUDIO_OK);
    // Only the sound library is offered; any other library name gets nullptr.
    EXPECT_EQ(AudioLoadLibrary("D3D9.DLL"), nullptr);
    AudioLibrary* library = AudioLoadLibrary("dsound.dll");
    ASSERT_NE(library, nullptr);
    // The library offers enumeration only, not device creation under this name.
    EXPECT_EQ(AudioGetProcAddress(library, "DirectSoundCreate"), nullptr);
    auto enumerate = reinterpret_cast<int (*)(AudioEnumerateCallback, void*)>(
        AudioGetProcAddress(library, "DirectSoundEnumerateA"));
    ASSERT_NE(enumerate, nullptr);
    std::vector<Entry> entries;
    EXPECT_EQ(enumerate(Collect, &entries), AUDIO_OK);
    ASSERT_FALSE(entries.empty());
    // The first output is the default one, passed with a null id.
    EXPECT_EQ(entries[0].module, "dummy");
    EXPECT_EQ(entries[0].withId, 0);
    for (const Entry& entry : entries) EXPECT_EQ(entry.module, "dummy");
    AudioFreeLibrary(library);

    // Each fault fails the next call of its kind: first the library load, then the lookup of
    // DirectSoundEnumerateA.
    AudioInjectFault(AUDIO_FAULT_LOAD_LIBRARY, 0, 1);
    EXPECT_EQ(AudioLoadLibrary("DSOUND.DLL"), nullptr);
    AudioInjectFault(AUDIO_FAULT_GET_PROC, 0, 1);
    library = AudioLoadLibrary("DSOUND.DLL");
    EXPECT_EQ(AudioGetProcAddress(library, "DirectSoundEnumerateA"), nullptr);
    AudioFreeLibrary(library);
    AudioReleaseDevice(device);
}

}  // namespace
