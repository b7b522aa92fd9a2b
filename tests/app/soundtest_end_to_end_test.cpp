// Runs the real sound-test program in a fresh directory beside a generated
// TestSound.wav: once closed by a termination request on the offscreen
// driver, and in scripted sessions on a private X server in capture mode,
// driven by real key presses, reading the pictures, the mix, the exit code
// and the log it leaves.
#include <gtest/gtest.h>
#include <iconv.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../platform_window/xvfb_server.h"
#include "../text/text_test_support.h"
#include "../window/xlib_client.h"
#include "png_file.h"
#include "test_support.h"

namespace {

int RunInCurrentDirectory(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

bool LogHasLine(const std::string& text, const std::string& path = "Log.txt") {
    for (const std::string& line : zt::LogLines(path))
        if (line == text) return true;
    return false;
}

// The log's lines without their trailing empty line.
std::vector<std::string> FinishedLog(const std::string& path) {
    std::vector<std::string> lines = zt::LogLines(path);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The end every run shares: the window closes, the program is ready to end,
// and the allocation dump shows nothing left.
void ExpectClosedInOrderWithEmptyDump(std::vector<std::string> lines) {
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "システムの情報を出力します");
    // A close that arrives while a start-up step runs (input start-up pumps
    // messages) is logged at that step's indentation.
    for (std::string& line : lines) line.erase(0, line.find_first_not_of('\t'));
    int closing = -1;
    for (int i = 0; i < (int)lines.size(); ++i)
        if (lines[i] == "ウインドウを閉じようとしています") closing = i;
    ASSERT_GE(closing, 0);
    ASSERT_LT(closing + 2, (int)lines.size());
    EXPECT_EQ(lines[closing + 1], "ウインドウが破棄されようとしています");
    EXPECT_EQ(lines[closing + 2], "ソフトを終了する準備が整いました");
    EXPECT_EQ(lines[lines.size() - 2], "Alloc memory dump");
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos) << lines.back();
}

TEST(SoundTestProgram, RunsUntilClosedAndLeavesAFullLog) {
    zt::ScopedTempDir dir;
    ASSERT_EQ(RunInCurrentDirectory(zt::BuildDir() + "/tools/tonegen/zavik_tonegen TestSound.wav 2"), 0);
    ASSERT_TRUE(zt::FileExists("TestSound.wav"));

    std::string program = zt::BuildDir() + "/zavik_soundtest";
    pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Start-up ends with the fonts; a close asked for earlier would be handled
    // inside a start-up step, with that step's indentation in the log.
    for (int waited = 0; waited < 20000 && !LogHasLine("フォントの初期化は正常に終了しました"); waited += 20)
        usleep(20000);
    ASSERT_TRUE(LogHasLine("フォントの初期化は正常に終了しました"));
    // The termination request asks the window to close, as the close button does.
    kill(pid, SIGTERM);
    EXPECT_EQ(zt::WaitForExit(pid, 20000), 0);
    ExpectClosedInOrderWithEmptyDump(FinishedLog(dir.path() + "/Log.txt"));
}

// ---- Scripted sessions on an X server, in capture mode ----

// ZAVIK_WINDOWS_SOUNDTEST names the Windows build of the program: the
// sessions then run it under Wine, on the system's own video driver, and
// check it against the same pictures, sound and log.
const char* WindowsProgram() {
    const char* program = std::getenv("ZAVIK_WINDOWS_SOUNDTEST");
    return program != nullptr && program[0] != '\0' ? program : nullptr;
}

std::string CaptureDir() { return "capture"; }

// The newest picture capture mode has written, or "" before the first.
std::string NewestFrame() {
    std::string newest;
    if (DIR* dir = opendir(CaptureDir().c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.rfind("frame-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 &&
                name > newest)
                newest = name;
        }
        closedir(dir);
    }
    return newest.empty() ? newest : CaptureDir() + "/" + newest;
}

class Session {
public:
    // Starts the program on the server with the disk driver as its sound
    // output and every picture captured; waits until it shows its first
    // picture and has the keyboard focus.
    explicit Session(const XvfbServer& server) : display_(server.display()) {
        std::string program = zt::BuildDir() + "/zavik_soundtest";
        pid_ = fork();
        if (pid_ == 0) {
            setenv("DISPLAY", display_.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("ZAVIK_CAPTURE_DIR", CaptureDir().c_str(), 1);
            setenv("ZAVIK_CAPTURE_EVERY", "1", 1);
            if (WindowsProgram() != nullptr) {
                setenv("SDL_VIDEODRIVER", "windows", 1);
                setenv("SDL_DISKAUDIOFILE", "nul", 1);
                execlp("wine", "wine", WindowsProgram(), (char*)nullptr);
            } else {
                setenv("SDL_VIDEODRIVER", "x11", 1);
                setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
                execl(program.c_str(), program.c_str(), (char*)nullptr);
            }
            _exit(127);
        }
        // Under Wine the first start of a prefix takes its time.
        int startTime = WindowsProgram() != nullptr ? 120000 : 20000;
        for (int waited = 0; waited < startTime && NewestFrame().empty(); waited += 20) usleep(20000);
        window_ = FindXWindowByTitle(display_, "Zavik");
        XlibClient client(display_);
        // Wine leaves the focus to a window manager, and the server has
        // none: the test gives it, as a manager would on a click.
        if (WindowsProgram() != nullptr && client.ok() && window_ != 0) client.SetFocus(window_);
        for (int i = 0; i < 1000 && client.ok() && window_ != 0 && client.Focus() != window_; ++i) usleep(10000);
        ready_ = pid_ > 0 && !NewestFrame().empty() && window_ != 0 && client.Focus() == window_;
    }
    ~Session() {
        if (pid_ > 0) zt::WaitForExit(pid_, 1);
    }
    bool ready() const { return ready_; }
    // A real key press and release through the X server, held long enough
    // for a slow frame (a sanitizer build) to see it, and shorter than the
    // program's debouncing wait.
    bool Press(const std::string& key) {
        std::string command = "DISPLAY=" + display_ + " xdotool keydown " + key + " sleep 0.25 keyup " + key;
        return std::system(command.c_str()) == 0;
    }
    void SendCloseRequest() { XlibClient(display_).SendCloseRequest(window_); }
    int WaitForExit() {
        int code = zt::WaitForExit(pid_, 20000);
        pid_ = -1;
        return code;
    }

private:
    std::string display_;
    pid_t pid_ = -1;
    Window window_ = 0;
    bool ready_ = false;
};

enum { STATUS_WIDTH = 640, STATUS_HEIGHT = 24, WHITE = 0xFFFFFF };

TextMask StatusMask(const std::string& text) { return ExpectedTextMask(text, 16, 6, STATUS_WIDTH, STATUS_HEIGHT); }

// The top strip of a captured picture: 1 for white, 0 for black.
TextMask ShownStatus(const std::string& frame) {
    zt::PngPicture png;
    EXPECT_TRUE(zt::ReadPng(frame, &png)) << frame;
    if (png.width < STATUS_WIDTH || png.height < STATUS_HEIGHT) return StatusMask("");
    return DrawnTextMask([&](int x, int y) { return png.at(x, y); }, WHITE, STATUS_WIDTH, STATUS_HEIGHT);
}

// Waits for a captured picture whose status line shows prefix and a number
// that satisfies accept; the number (-1 after twenty seconds), and the
// picture's file in *frame.
template <typename Accept>
int WaitForFrameNumber(const std::string& prefix, Accept accept, std::string* frame) {
    for (int waited = 0; waited < 20000; waited += 50) {
        *frame = NewestFrame();
        int number = frame->empty() ? -1 : ReadShownNumber(ShownStatus(*frame), prefix);
        if (number >= 0 && accept(number)) return number;
        usleep(50000);
    }
    return -1;
}

std::vector<int16_t> WaveSamples(const std::string& path) {
    std::string bytes = zt::ReadFileBytes(path);
    std::vector<int16_t> samples;
    if (bytes.size() < 44) return samples;
    // Both files are 44.1 kHz 16-bit stereo with a 44-byte header.
    EXPECT_EQ(bytes.compare(22, 2, std::string("\x02\x00", 2)), 0) << path;
    EXPECT_EQ(bytes.compare(24, 4, std::string("\x44\xAC\x00\x00", 4)), 0) << path;
    EXPECT_EQ(bytes.compare(34, 2, std::string("\x10\x00", 2)), 0) << path;
    for (size_t at = 44; at + 1 < bytes.size(); at += 2)
        samples.push_back(int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
    return samples;
}

// The count of samples from `from` on in both that are equal.
size_t MatchingSamples(const std::vector<int16_t>& a, size_t aFrom, const std::vector<int16_t>& b, size_t bFrom,
                       size_t count) {
    size_t equal = 0;
    for (size_t i = 0; i < count && aFrom + i < a.size() && bFrom + i < b.size(); ++i) equal += a[aFrom + i] == b[bFrom + i];
    return equal;
}

std::string ToUtf8(const std::string& shiftJis) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    std::string out(shiftJis.size() * 3 + 1, '\0');
    char* in = const_cast<char*>(shiftJis.data());
    size_t inLeft = shiftJis.size(), outLeft = out.size();
    char* to = out.data();
    iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    out.resize(out.size() - outLeft);
    return out;
}

// The expected log of a session ended by Escape: one ECMAScript pattern per
// line (UTF-8), matching a whole log line without its time; the patterns
// leave open only what depends on the machine (OS, CPU, memory, timer).
void ExpectLogMatchesSessionPatterns(const std::vector<std::string>& lines) {
    std::ifstream file(std::string(ZAVIK_APP_TEST_DATA) + "/soundtest_session_log.txt");
    std::vector<std::string> patterns;
    for (std::string line; std::getline(file, line);) patterns.push_back(line);
    ASSERT_FALSE(patterns.empty());
    for (size_t i = 0; i < std::max(lines.size(), patterns.size()); ++i) {
        ASSERT_LT(i, lines.size()) << "the log ends before: " << patterns[i];
        std::string line = ToUtf8(lines[i]);
        ASSERT_LT(i, patterns.size()) << "more lines than expected from: " << line;
        EXPECT_TRUE(std::regex_match(line, std::regex(patterns[i]))) << "line " << i + 1 << ": " << line
                                                                      << "\nexpected: " << patterns[i];
    }
}

TEST(SoundTestSession, KeysOnAnXServerShowEachStatePlayFromOneSecondAndEndWithEscape) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    zt::ScopedTempDir dir;
    ASSERT_EQ(RunInCurrentDirectory(zt::BuildDir() + "/tools/tonegen/zavik_tonegen TestSound.wav 8"), 0);
    Session session(server);
    ASSERT_TRUE(session.ready());
    // P once the waiting line shows, P again once a second of the sound has
    // played, Escape once the line shows it stopped; each state's picture
    // is the one the wait ended on.
    std::string waiting, playing, stopped;
    ASSERT_EQ(WaitForFrameNumber("待機中 > ", [](int ms) { return ms == 0; }, &waiting), 0) << waiting;
    ASSERT_TRUE(session.Press("p"));
    // Started at 1000 ms; the status line holds the sound's position, short
    // of its eight seconds (long enough for a loaded machine's slow frames).
    int played = WaitForFrameNumber("再生 > ", [](int ms) { return ms >= 2000; }, &playing);
    EXPECT_GE(played, 2000) << playing;
    EXPECT_LT(played, 8000) << playing;
    ASSERT_TRUE(session.Press("p"));
    int stoppedAt = WaitForFrameNumber("待機中 > ", [](int ms) { return ms > 0; }, &stopped);
    ASSERT_TRUE(session.Press("Escape"));
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_GE(stoppedAt, played) << stopped;
    EXPECT_LT(stoppedAt, 8000) << stopped;

    // The mix is silent until P, then TestSound.wav from one second on,
    // sample for sample.
    std::vector<int16_t> mix = WaveSamples(CaptureDir() + "/audio.wav");
    std::vector<int16_t> sound = WaveSamples("TestSound.wav");
    const size_t second = 44100 * 2;
    ASSERT_GT(sound.size(), 2 * second);
    size_t firstSound = second;
    while (firstSound < sound.size() && sound[firstSound] == 0) ++firstSound;
    size_t firstMix = 0;
    while (firstMix < mix.size() && mix[firstMix] == 0) ++firstMix;
    ASSERT_LT(firstMix, mix.size()) << "the mix is silent";
    ASSERT_GE(firstMix, firstSound - second);
    size_t start = firstMix - (firstSound - second);
    // At least one second reached the output before the second P.
    EXPECT_EQ(MatchingSamples(mix, start, sound, second, second), second);
    // Not the sound from its beginning.
    EXPECT_LT(MatchingSamples(mix, start, sound, 0, second), second / 2);

    ExpectLogMatchesSessionPatterns(FinishedLog(dir.path() + "/Log.txt"));
}

TEST(SoundTestSession, TheWindowManagersCloseRequestEndsAPlayingSession) {
    XvfbServer server;
    ASSERT_TRUE(server.ok());
    zt::ScopedTempDir dir;
    ASSERT_EQ(RunInCurrentDirectory(zt::BuildDir() + "/tools/tonegen/zavik_tonegen TestSound.wav 5"), 0);
    Session session(server);
    ASSERT_TRUE(session.ready());
    std::string frame;
    ASSERT_EQ(WaitForFrameNumber("待機中 > ", [](int ms) { return ms == 0; }, &frame), 0) << frame;
    ASSERT_TRUE(session.Press("p"));
    // The request comes once the window shows the sound playing.
    EXPECT_GE(WaitForFrameNumber("再生 > ", [](int ms) { return ms >= 1000; }, &frame), 1000) << frame;
    session.SendCloseRequest();
    EXPECT_EQ(session.WaitForExit(), 0);
    ExpectClosedInOrderWithEmptyDump(FinishedLog(dir.path() + "/Log.txt"));
}

}  // namespace
