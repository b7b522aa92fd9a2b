// Every public entry called before InitLibrary and after EndLibrary: it
// returns (0 or -1 where it reports a result), the process goes on, and
// nothing is written: no log before the start, nothing after the dump that
// ends the log.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "public_header.h"
#include "test_support.h"
#include "zavik/zavik.h"

namespace {

// Handle values of each kind in slot 0 with check number 0.
const int kGraphic = 0x08000000, kSound = 0x10000000, kFont = 0x20000000;

// An entry's name is checked against the names the public headers declare, and call wraps the
// entry so that its result comes back as an int.
struct Entry {
    const char* name;
    // The entry's result; entries without a status (void, values) give 0.
    std::function<int()> call;
};

// MakeColor's result is passed here and discarded, so that its lambda can use the comma form and
// yield 0 like the other value-returning entries.
void Ignore(uint32_t) {}

// v as n little-endian bytes.
std::string le(uint32_t v, int n) {
    std::string s;
    // Byte i is (v >> 8i) & 0xFF, lowest first. For example, le(8000, 2) gives 0x40 then 0x1F,
    // because 8000 is 0x1F40.
    for (int i = 0; i < n; ++i) s += (char)(v >> (8 * i) & 0xFF);
    return s;
}

// A second of 8 kHz 8-bit mono silence as a RIFF WAVE file.
std::string SilentWave() {
    // In unsigned 8-bit PCM, 0x80 is the midpoint, so 8000 such bytes are one second of silence at
    // 8000 samples a second.
    std::string data(8000, (char)0x80);
    // The RIFF size is 36 + 8000: "WAVE" (4), the fmt chunk header and body (8 + 16) and the data
    // chunk header (8). The fmt fields are PCM format 1, one channel, 8000 Hz, 8000 bytes a
    // second, block align 1 and 8 bits.
    return "RIFF" + le(36 + (uint32_t)data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
           le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le((uint32_t)data.size(), 4) + data;
}

// A 2 x 2 24-bit BMP picture.
std::string SmallBitmap() {
    // A row of two 24-bit pixels is 6 bytes, padded to 8, so two rows make 16 bytes.
    std::string pixels(16, (char)0x7F);
    // The pixels start at 54, after the 14-byte file header and the 40-byte info header, and the
    // file is 70 bytes. Then follow one plane, 24 bits, no compression, an image size of 16, and
    // 2835 pixels per metre in both directions.
    return "BM" + le(54 + 16, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(2, 4) + le(2, 4) + le(1, 2) + le(24, 2) +
           le(0, 4) + le(16, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) + pixels;
}

// The files the loading entries are given, in the working directory.
void WriteFixtures() {
    // LoadSoundFile and PlayMusic read these names, and LoadGraphicFile reads the picture.
    zt::WriteFileBytes("TestSound.wav", SilentWave());
    zt::WriteFileBytes("picture.bmp", SmallBitmap());
}

std::vector<Entry> PublicEntries() {
    // The lambdas capture nothing, so the pointers they pass must point at storage that outlives
    // each call; statics give that. The wave is built once and its size is passed along with its
    // data.
    static int w, h, bits, r, g, b, notify;
    static uint32_t buttons;
    static char face[256];
    static const std::string wave = SilentWave();
    return {
        {"GetZavikVersion", [] { return GetZavikVersion(), 0; }},
        {"ChangeWindowMode", [] { return ChangeWindowMode(1); }},
        {"GetWindowMode", [] { return GetWindowMode(), 0; }},
        {"EndLibrary", [] { return EndLibrary(); }},
        {"PumpMessages", [] { return PumpMessages(); }},
        {"WaitWhileInactive", [] { return WaitWhileInactive(), 0; }},
        {"WaitMilliseconds", [] { return WaitMilliseconds(3); }},
        {"GetMillisecondCount", [] { return GetMillisecondCount(), 0; }},
        {"SetTextEncoding", [] { return SetTextEncoding(ZV_ENCODING_UTF8); }},
        {"GetTextEncoding", [] { return GetTextEncoding(), 0; }},
        {"SetMainWindowTitle", [] { return SetMainWindowTitle("Title"); }},
        {"LoadSoundFile", [] { return LoadSoundFile("TestSound.wav", 3, -1); }},
        {"LoadSoundFromMemory", [] { return LoadSoundFromMemory(wave.data(), (int)wave.size(), 3, -1); }},
        {"StartSound", [] { return StartSound(kSound, ZV_PLAY_BACK, 1); }},
        {"StopSound", [] { return StopSound(kSound); }},
        {"IsSoundPlaying", [] { return IsSoundPlaying(kSound); }},
        {"SetSoundPlayPosition", [] { return SetSoundPlayPosition(1000, kSound); }},
        {"GetSoundPlayPosition", [] { return GetSoundPlayPosition(kSound); }},
        {"DeleteSoundHandle", [] { return DeleteSoundHandle(kSound); }},
        {"DeleteAllSoundHandles", [] { return DeleteAllSoundHandles(); }},
        {"SetSoundVolume", [] { return SetSoundVolume(-600, kSound); }},
        {"GetSoundVolume", [] { return GetSoundVolume(kSound, &r); }},
        {"SetSoundPan", [] { return SetSoundPan(-600, kSound); }},
        {"GetSoundPan", [] { return GetSoundPan(kSound, &r); }},
        {"SetSoundFrequency", [] { return SetSoundFrequency(22050, kSound); }},
        {"GetSoundFrequency", [] { return GetSoundFrequency(kSound); }},
        {"PlayMusic", [] { return PlayMusic("TestSound.wav", ZV_PLAY_BACK); }},
        {"StopMusic", [] { return StopMusic(); }},
        {"PauseMusic", [] { return PauseMusic(); }},
        {"ResumeMusic", [] { return ResumeMusic(); }},
        {"IsMusicPlaying", [] { return IsMusicPlaying(); }},
        {"SetMusicLoopPoint", [] { return SetMusicLoopPoint(100); }},
        {"GetMusicLoopPoint", [] { return GetMusicLoopPoint(), 0; }},
        {"GetMusicPosition", [] { return GetMusicPosition(); }},
        {"SetMusicVolume", [] { return SetMusicVolume(-600); }},
        {"GetMusicVolume", [] { return GetMusicVolume(), 0; }},
        {"IsKeyDown", [] { return IsKeyDown(0x01); }},
        {"IsKeyPressed", [] { return IsKeyPressed(0x01); }},
        {"IsKeyReleased", [] { return IsKeyReleased(0x01); }},
        {"GetMousePoint", [] { return GetMousePoint(&w, &h); }},
        {"GetMouseInput", [] { return GetMouseInput(); }},
        {"GetMouseInputPressed", [] { return GetMouseInputPressed(); }},
        {"GetMouseInputReleased", [] { return GetMouseInputReleased(); }},
        {"GetMouseWheelRotation", [] { return GetMouseWheelRotation(); }},
        {"SetMouseCursorVisible", [] { return SetMouseCursorVisible(0); }},
        {"GetJoypadCount", [] { return GetJoypadCount(); }},
        {"GetJoypadButtons", [] { return GetJoypadButtons(0, &buttons); }},
        {"GetJoypadStick", [] { return GetJoypadStick(0, 0, &w, &h); }},
        {"GetJoypadHat", [] { return GetJoypadHat(0, 0, &r); }},
        {"SetJoypadDeadZone", [] { return SetJoypadDeadZone(100); }},
        {"ChangeScreenMode", [] { return ChangeScreenMode(640, 480, 32, 0, 0); }},
        {"QueryVirtualScreenState", [] { return QueryVirtualScreenState(&w, &h, &bits); }},
        {"SetPresentWait", [] { return SetPresentWait(1); }},
        {"GetPresentWait", [] { return GetPresentWait(), 0; }},
        {"SetFrameRate", [] { return SetFrameRate(60); }},
        {"GetFrameRate", [] { return GetFrameRate(), 0; }},
        {"GetFrameTime", [] { return GetFrameTime(), 0; }},
        {"SetDrawTarget", [] { return SetDrawTarget(ZV_SCREEN_BACK); }},
        {"SetDrawRegion", [] { return SetDrawRegion(0, 0, 10, 10); }},
        {"ClearDrawTarget", [] { return ClearDrawTarget(); }},
        {"PresentScreen", [] { return PresentScreen(); }},
        {"SetCreateGraphicColorBits", [] { return SetCreateGraphicColorBits(32); }},
        {"SetCreateGraphicAlphaChannel", [] { return SetCreateGraphicAlphaChannel(1); }},
        {"SetCreateGraphicColorKey", [] { return SetCreateGraphicColorKey(1); }},
        {"SetCreateGraphicTransparentColor", [] { return SetCreateGraphicTransparentColor(0); }},
        {"CreateBlankGraphic", [] { return CreateBlankGraphic(16, 16, 0); }},
        {"CreateSubGraphic", [] { return CreateSubGraphic(0, 0, 8, 8, kGraphic); }},
        {"LoadGraphicFile", [] { return LoadGraphicFile("picture.bmp"); }},
        {"DeleteGraphic", [] { return DeleteGraphic(kGraphic); }},
        {"DeleteAllGraphics", [] { return DeleteAllGraphics(); }},
        {"GetGraphicSize", [] { return GetGraphicSize(-2, &w, &h); }},
        {"FillGraphic", [] { return FillGraphic(kGraphic, 1, 2, 3, 4); }},
        {"SetGraphicDeleteNotify", [] { return SetGraphicDeleteNotify(kGraphic, &notify); }},
        {"SetGraphicsRestoreCallback", [] { return SetGraphicsRestoreCallback(nullptr); }},
        {"SetBlendMode", [] { return SetBlendMode(ZV_BLEND_ALPHA, 128); }},
        {"SetDrawTint", [] { return SetDrawTint(10, 20, 30); }},
        {"SetTintFromColor", [] { return SetTintFromColor(0x102030), 0; }},
        {"SetBlendSourceGraphic", [] { return SetBlendSourceGraphic(-1, 0, 0); }},
        {"SetTextureFilterMode", [] { return SetTextureFilterMode(1); }},
        {"DrawGraphicAt", [] { return DrawGraphicAt(0, 0, kGraphic, 1); }},
        {"DrawGraphicPart", [] { return DrawGraphicPart(0, 0, 0, 0, 4, 4, kGraphic, 1, 0); }},
        {"DrawGraphicStretched", [] { return DrawGraphicStretched(0, 0, 8, 8, kGraphic, 1); }},
        {"DrawGraphicPartStretched", [] { return DrawGraphicPartStretched(0, 0, 8, 8, 0, 0, 4, 4, kGraphic, 1); }},
        {"DrawGraphicQuad", [] { return DrawGraphicQuad(0, 0, 8, 0, 0, 8, 8, 8, kGraphic, 1); }},
        {"DrawFilledBox", [] { return DrawFilledBox(0, 0, 8, 8, 0xFFFFFF); }},
        {"MakeColor", [] { return Ignore(MakeColor(1, 2, 3)), 0; }},
        {"SplitColor", [] { return SplitColor(0xFFFFFF, &r, &g, &b); }},
        {"CreateFontToHandle", [] { return CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, -1, -1); }},
        {"DeleteFontHandle", [] { return DeleteFontHandle(kFont); }},
        {"SetDefaultFontSize", [] { return SetDefaultFontSize(nullptr, 20, -1); }},
        {"SetFontSpacing", [] { return SetFontSpacing(1, kFont); }},
        {"SetFontDeleteNotify", [] { return SetFontDeleteNotify(kFont, &notify); }},
        {"GetFontInfo", [] { return GetFontInfo(face, &w, &h, kFont); }},
        {"GetFontSize", [] { return GetFontSize(kFont); }},
        {"GetDefaultFontHandle", [] { return GetDefaultFontHandle(); }},
        {"IsFontHandleValid", [] { return IsFontHandleValid(kFont); }},
        {"DrawTextWithFont", [] { return DrawTextWithFont(0, 0, "abc", 0xFFFFFF, kFont, 0); }},
        {"DrawFormattedText", [] { return DrawFormattedText(0, 0, 0xFFFFFF, "%d", 12); }},
    };
}

// Runs the entry in a child process: its exit code is 0 when the entry
// returned 0 or -1, 1 for any other result; the framework's own exit gives
// 255, a crash no exit code at all.
std::string RunInChild(const Entry& entry) {
    // The entry runs in a forked child, so a crash or an exit inside it ends only the child, and
    // the test goes on to the next entry.
    pid_t pid = fork();
    if (pid == 0) {
        int result = entry.call();
        // _exit skips the atexit handlers, so the child does not run the test framework's teardown
        // or write its output a second time.
        _exit(result == 0 || result == -1 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal means the entry crashed, and it has no exit status to read.
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    int code = WEXITSTATUS(status);
    // An empty string means success, so EXPECT_EQ against "" prints the reason when it fails.
    return code == 0 ? "" : code == 1 ? "returned neither 0 nor -1" : "exited with " + std::to_string(code);
}

// The table holds every entry of the public headers but the start itself.
TEST(OutsideTheLifetime, TheTableListsEveryPublicEntry) {
    // A set counts each name once. A name that is in the table but not in the headers is not
    // reported.
    std::set<std::string> listed;
    for (const Entry& entry : PublicEntries()) listed.insert(entry.name);
    for (const std::string& name : zt::PublicHeaderEntries()) {
        if (name != "InitLibrary") EXPECT_EQ(listed.count(name), 1u) << name;
    }
}

TEST(OutsideTheLifetime, EveryEntryBeforeInitLibraryReturnsAndWritesNothing) {
    zt::ScopedTempDir dir;
    // The fixtures sit in the temporary directory that every child starts in.
    WriteFixtures();
    for (const Entry& entry : PublicEntries()) {
        EXPECT_EQ(RunInChild(entry), "") << entry.name;
        // The log is checked after each entry, so the first entry that creates one is the one
        // named.
        EXPECT_FALSE(zt::FileExists("Log.txt")) << entry.name;
    }
}

TEST(OutsideTheLifetime, EveryEntryAfterEndLibraryReturnsAndLeavesTheLogAsItEnded) {
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    // One full start and end, so that the log ends with its dump before any entry runs.
    ASSERT_EQ(InitLibrary(), 0);
    ASSERT_EQ(EndLibrary(), 0);
    // The fixtures are written after EndLibrary, into the working directory it leaves, where the
    // loading entries look for them.
    WriteFixtures();
    // This snapshot of the ended log is what every later entry must leave unchanged.
    const std::string log = zt::ReadFileBytes("Log.txt");
    for (const Entry& entry : PublicEntries()) {
        EXPECT_EQ(RunInChild(entry), "") << entry.name;
        std::string now = zt::ReadFileBytes("Log.txt");
        // The log is put back after each entry, so a change made by one entry is not blamed on the
        // next.
        zt::WriteFileBytes("Log.txt", log);
        // The window mode is set before a new start, which makes a new log.
        if (std::string(entry.name) == "ChangeWindowMode") continue;
        // When the log grew, only the added bytes are shown; otherwise the whole file is shown.
        EXPECT_TRUE(now == log) << entry.name << " left " << now.substr(now.size() > log.size() ? log.size() : 0);
    }
}

// The key query a program makes before starting the library is answered
// "not down" in the process itself, which then starts normally.
TEST(OutsideTheLifetime, AKeyQueryBeforeInitLibraryLeavesTheProgramRunning) {
    zt::ScopedTempDir dir;
    // The call is made in the test process itself, not in a child, so a crash or an exit by the
    // framework here would end the test run.
    EXPECT_EQ(IsKeyDown(0x01), 0);
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    EXPECT_EQ(EndLibrary(), 0);
    std::vector<std::string> lines = zt::LogLines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_FALSE(lines.empty());
    // Even after the early query, the log still ends with the dump that reports no allocations
    // left.
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos) << lines.back();
}

}  // namespace
