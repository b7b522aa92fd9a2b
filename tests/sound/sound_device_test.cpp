// Start-up and shutdown of the sound device: the log, the report, the
// silent buffer, the primary format and every failure on the way, reached
// through faults of the sound device.
#include <gtest/gtest.h>

#include <string>

#include "framework/diag/log.h"
#include "sound_fixture.h"
#include "zavik/zavik.h"


namespace {

// The three lines a successful start writes before the device report. The log writes each line
// feed as CR LF, as the final "next" check in FailureRows shows, so every expected line ends in CR
// LF.
const char kStartLines[] =
    "DirectSound の初期化を行います\r\n"
    "DirectSound インターフェースの取得を行います....  成功\r\n"
    "引き続きインターフェースの初期化処理...  成功\r\n";

// Texts that end in a line feed of their own get one more from the
// formatted write: an empty line follows them.
std::string ReportLines(const std::string& devices) {
    // The device lines go in right after the enumeration heading. The rest of the report is fixed
    // text that does not depend on them, and each group of report lines ends with an empty line.
    return "\tDirectSound デバイスを列挙します\r\n" + devices +
           "\t最大サンプリングレート:200.00KHz 最小サンプリングレート:0.10KHz \r\n"
           "\t総サウンドメモリ領域:0.00KB 空きサウンドメモリ領域:0.00KB \r\n\r\n"
           "\t利用可能サンプリング精度\r\n"
           "\t プライマリ １６bit = OK  ８bit = OK \r\n"
           "\t セカンダリ １６bit = OK  ８bit = OK \r\n\r\n"
           "\t利用可能チャンネル\r\n"
           "\t プライマリ MONO = OK  STEREO = OK \r\n"
           "\t セカンダリ MONO = OK  STEREO = OK \r\n\r\n";
}

// The last line of a successful start. A second start that returns -1 does not write it.
const char kStartEnd[] = "DirectSound の初期化は正常に終了しました\r\n";
// Written by an end that returns 0; an end that returns -1 writes nothing.
const char kEndLine[] = "DirectSound の終了処理は正常に終了しました\r\n";

// TearDown ends the device whether or not the test already did, and ignores the -1 of a second
// end. It then drops any caps override, so the next test starts from the dummy driver's own caps.
class SoundDevice : public zt::LoggedTest {
protected:
    void TearDown() override {
        EndSoundDevice();
        AudioOverrideCaps(nullptr);
        zt::LoggedTest::TearDown();
    }
    static uint32_t SilentStatus() {
        // Starts at 0, so a failed status query reads as neither playing nor looping.
        uint32_t status = 0;
        AudioBufferGetStatus(g_Sound.silentBuffer, &status);
        return status;
    }
};

TEST_F(SoundDevice, StartAndEndWriteEveryLineAndTheReport) {
    ASSERT_EQ(StartSoundDevice(), 0);
    // The dummy driver of the tests: its default output is the only one.
    std::string devices =
        "\t\tモジュール名:          dummy  ドライバ記述:Default output \r\n"
        "\t\tモジュール名:          dummy  ドライバ記述:System audio output device \r\n";
    // The whole log of one successful start; later checks append kEndLine to it or expect it
    // unchanged.
    std::string started = std::string(kStartLines) + ReportLines(devices) + kStartEnd;
    EXPECT_EQ(Log(), started);
    ASSERT_NE(g_Sound.silentBuffer, nullptr);
    // The silent buffer is playing and looping from the start, with no other status flag set.
    EXPECT_EQ(SilentStatus(), uint32_t(AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING));
    WaveFormat primary = {};
    AudioBufferGetFormat(g_Sound.primaryBuffer, &primary);
    // Under the default caps the primary format is 2 channels, 44100 Hz and 16 bits.
    EXPECT_EQ(primary.channels, 2);
    EXPECT_EQ(primary.samplesPerSec, 44100u);
    EXPECT_EQ(primary.bitsPerSample, 16);

    // A start while started returns -1, keeps the same device and leaves the log as it was.
    AudioDevice* device = g_Sound.device;
    EXPECT_EQ(StartSoundDevice(), -1);
    EXPECT_EQ(g_Sound.device, device);
    EXPECT_EQ(Log(), started);

    // A successful end clears the device and both buffers and adds the end line. A second end then
    // finds no device, returns -1 and writes nothing.
    EXPECT_EQ(EndSoundDevice(), 0);
    EXPECT_EQ(g_Sound.device, nullptr);
    EXPECT_EQ(g_Sound.primaryBuffer, nullptr);
    EXPECT_EQ(g_Sound.silentBuffer, nullptr);
    EXPECT_EQ(Log(), started + kEndLine);
    EXPECT_EQ(EndSoundDevice(), -1);
    EXPECT_EQ(Log(), started + kEndLine);
}

TEST_F(SoundDevice, EndDeletesEveryHandle) {
    ASSERT_EQ(StartSoundDevice(), 0);
    // Two handles with different formats and buffer counts, and only the first is started. The end
    // must delete the playing handle and the idle one alike.
    int first = soundtest::MakeSilentSound(PcmWaveFormat(2, 44100, 16), 500, 3);
    int second = soundtest::MakeSilentSound(PcmWaveFormat(1, 22050, 8), 500, 1);
    ASSERT_EQ(StartSound(first, 3, 0), 0);
    // liveCount counts handles, not buffers: 2 here, though the two handles hold 3 buffers and 1.
    EXPECT_EQ(g_Sound.handles.liveCount, 2);
    EXPECT_EQ(EndSoundDevice(), 0);
    EXPECT_EQ(g_Sound.handles.liveCount, 0);
    // With every handle gone the end index is back at 0 and slot 0 holds no record. The idle
    // second handle is then refused like any invalid one.
    EXPECT_EQ(g_Sound.handles.endIndex, 0);
    EXPECT_EQ(g_Sound.handles.slots[0].record, nullptr);
    EXPECT_EQ(IsSoundPlaying(second), -1);
}

// call and skip choose the failing platform call: skip is how many such calls pass before one
// fails. "the silent buffer" row uses skip 1, so the primary buffer's creation passes and the next
// buffer creation fails. The three int fields at the end are 0 or 1 flags.
struct FailureRow {
    const char* name;
    AudioFaultCall call;
    int skip;
    int result;
    const char* text;     // where it is expected in the log
    int deviceLeft;
    int silentBuffer;
    int reportWritten;
};

// Every row leaves the log's indentation where it was, and a started device
// that works for sound handles.
TEST_F(SoundDevice, FailureRows) {
    // The rows follow the order in which start reaches each call. Up to the primary buffer a
    // failure returns -1 and leaves no device. From the primary format on, start returns 0 and the
    // device stays. Each text begins with the end of the line before it, which pins down where in
    // the log the failure line sits.
    const FailureRow rows[] = {
        {"creating the device", AUDIO_FAULT_CREATE_DEVICE, 0, -1,
         "\nDirectSound インターフェースの取得を行います....  DirectSoundインターフェースの作成に失敗しました\r\n", 0, 0, 0},
        {"initializing it", AUDIO_FAULT_INITIALIZE, 0, -1,
         "\n引き続きインターフェースの初期化処理...  初期化に失敗しました\r\n", 0, 0, 0},
        {"the cooperative level", AUDIO_FAULT_COOPERATIVE_LEVEL, 0, -1,
         "成功\r\nDirectSoundの協調レベルの設定に失敗しました\r\n", 0, 0, 0},
        {"the primary buffer", AUDIO_FAULT_CREATE_BUFFER, 0, -1,
         "成功\r\nDirectSoundのプライマリサウンドバッファの作成に失敗しました\r\n", 0, 0, 0},
        {"the primary format", AUDIO_FAULT_SET_FORMAT, 0, 0,
         "成功\r\nDirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました\r\n"
         "\tDirectSound デバイスを列挙します\r\n", 1, 1, 1},
        // These two texts have no line feed: the report's first line goes on
        // from them.
        {"the silent buffer", AUDIO_FAULT_CREATE_BUFFER, 1, 0,
         "成功\r\n無音バッファの作成に失敗しましたDirectSound デバイスを列挙します\r\n", 1, 0, 1},
        {"locking the silent buffer", AUDIO_FAULT_LOCK, 0, 0,
         "成功\r\n無音バッファのロックに失敗しましたDirectSound デバイスを列挙します\r\n", 1, 0, 1},
        {"loading the driver library", AUDIO_FAULT_LOAD_LIBRARY, 0, 0,
         "\tDirectSound デバイスを列挙します\r\n\t\tDSOUND.DLL のロードに失敗しました\r\n"
         "DirectSound の初期化は正常に終了しました\r\n", 1, 1, 0},
        {"finding the enumeration", AUDIO_FAULT_GET_PROC, 0, 0,
         "\tDirectSound デバイスを列挙します\r\n\t\tDirectSound デバイスの列挙用関数のポインタ取得に失敗しました\r\n"
         "DirectSound の初期化は正常に終了しました\r\n", 1, 1, 0},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh log; the checks that the report's lines are absent depend
        // on this.
        OpenLog();
        // The last argument is how many calls fail; here it is one.
        AudioInjectFault(row.call, row.skip, 1);
        EXPECT_EQ(StartSoundDevice(), row.result);
        // A line written after start shows whether start left the log indented: a tab would stand
        // before "next".
        WriteLog("next\n");
        std::string log = Log();
        EXPECT_NE(log.find(row.text), std::string::npos) << log;
        // Seven bytes: the previous line's feed, "next" and CR LF.
        EXPECT_EQ(log.substr(log.size() - 7), "\nnext\r\n");   // no indentation left open
        EXPECT_EQ(g_Sound.device != nullptr, row.deviceLeft != 0);
        EXPECT_EQ(g_Sound.silentBuffer != nullptr, row.silentBuffer != 0);
        EXPECT_EQ(log.find("モジュール名") != std::string::npos, row.reportWritten != 0);
        EXPECT_EQ(log.find("利用可能チャンネル") != std::string::npos, row.reportWritten != 0);
        // Where a device is left, it still plays a sound handle, and ending it returns 0.
        if (row.deviceLeft) {
            int handle = soundtest::MakeSilentSound(PcmWaveFormat(2, 44100, 16), 200, 2);
            EXPECT_NE(handle, -1);
            EXPECT_EQ(StartSound(handle, 1, 1), 0);
            EXPECT_EQ(IsSoundPlaying(handle), 1);
            EXPECT_EQ(EndSoundDevice(), 0);
        } else {
            EXPECT_EQ(g_Sound.primaryBuffer, nullptr);
            EXPECT_EQ(EndSoundDevice(), -1);
        }
        // Disarms the fault so that no later row or test meets it.
        AudioInjectFault(row.call, 0, 0);
    }
}

// The primary rate is capped at 44100: 48000 gives 44100, while 22050 and 11025 stay as they are.
// Channels and bits drop to 1 and 8 where the caps lack them.
TEST_F(SoundDevice, ThePrimaryFormatFollowsTheCaps) {
    struct Case {
        const char* name;
        uint32_t flags, maxRate;
        int channels, rate, bits;
    } cases[] = {
        {"a 48 kHz device gets 44.1 kHz", 0xF0F, 48000, 2, 44100, 16},
        {"a 22.05 kHz device gets 22.05 kHz", 0xF0F, 22050, 2, 22050, 16},
        {"no primary stereo", 0xF0D, 44100, 1, 44100, 16},
        {"no primary 16 bit", 0xF07, 44100, 2, 44100, 8},
        {"neither", 0xF05, 11025, 1, 11025, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioCaps caps = {c.flags, 100, c.maxRate, 0, 0};
        // Start reads these caps instead of the dummy driver's until TearDown passes nullptr.
        AudioOverrideCaps(&caps);
        ASSERT_EQ(StartSoundDevice(), 0);
        WaveFormat primary = {};
        AudioBufferGetFormat(g_Sound.primaryBuffer, &primary);
        EXPECT_EQ(primary.channels, c.channels);
        EXPECT_EQ(primary.samplesPerSec, uint32_t(c.rate));
        EXPECT_EQ(primary.bitsPerSample, c.bits);
        // For example, 1 channel of 8 bits gives 1 byte, and 2 channels of 16 bits give 4.
        EXPECT_EQ(primary.blockAlign, c.channels * c.bits / 8);
        // Needed before the next case, since a start while started returns -1.
        EndSoundDevice();
    }
}

TEST_F(SoundDevice, OutputThatCannotOpenIsReplacedByTheDummyDriverInOneLine) {
    // The output fails to open once, and start still succeeds on the silent dummy driver.
    AudioInjectFault(AUDIO_FAULT_OPEN_OUTPUT, 0, 1);
    ASSERT_EQ(StartSoundDevice(), 0);
    // Lines as read from the file without their CR LF, which is why the comparisons below carry no
    // line ends.
    std::vector<std::string> lines = zt::LogLines(dir_.path() + "/Log.txt");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "引き続きインターフェースの初期化処理...  成功");
    // rfind at position 0 tests a prefix, so the text after the colon is not checked.
    EXPECT_EQ(lines[3].rfind("音声出力デバイスを開けないため無音の dummy ドライバで続けます：", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "\tDirectSound デバイスを列挙します");
    // A handle on the fallback driver still plays.
    int handle = soundtest::MakeSilentSound(PcmWaveFormat(1, 22050, 16), 100, 1);
    ASSERT_EQ(StartSound(handle, 1, 1), 0);
    EXPECT_EQ(IsSoundPlaying(handle), 1);
}

}  // namespace
