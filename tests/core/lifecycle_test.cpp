// Start-up and shutdown, headless on the offscreen display. A window of the
// framework's class made beforehand makes start-up fail at the main window,
// the way a second instance of the program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/image/ycbcr_tables.h"
#include "platform/os/clock.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/system_parameters.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"
#include "test_support.h"
#include "zavik/zavik.h"

namespace {

std::string CurrentDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The log's lines without the empty line that closes the memory dump.
std::vector<std::string> LogLinesOf(const std::string& path) {
    std::vector<std::string> lines = zt::LogLines(path);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Index of the first line at or after from that holds text; -1 if none.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return -1;
}

// A window of the main window's class, as a running instance would have.
OsWindow* MakeRivalWindow() {
    OsWindowClass windowClass = {};
    windowClass.procedure = OsDefWindowProc;
    windowClass.className = "Z123987V";
    if (!OsRegisterClass(&windowClass)) return nullptr;
    return OsCreateWindowEx(0, "Z123987V", "rival", 0, 0, 0, 100, 100, nullptr);
}

TEST(Lifecycle, FailedWindowTakesTheShutdownPathInOrder) {
    zt::ScopedTempDir dir;
    ASSERT_NE(MakeRivalWindow(), nullptr);
    ChangeWindowMode(1);
    EXPECT_EQ(InitLibrary(), -1);

    std::vector<std::string> lines = LogLinesOf(dir.path() + "/Log.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "システムの情報を出力します");
    int com = FindLine(lines, "ＣＯＭの初期化... 成功しました");
    int window = FindLine(lines, "ソフトの二重起動検査... 二重起動されています、ソフトを終了します", com + 1);
    int comEnd = FindLine(lines, "ＣＯＭを終了... 完了", window + 1);
    int dump = FindLine(lines, "Alloc memory dump", comEnd + 1);
    EXPECT_GT(com, 0);
    EXPECT_GT(window, com);
    EXPECT_GT(comEnd, window);
    ASSERT_GT(dump, comEnd);
    ASSERT_EQ(lines.size(), static_cast<size_t>(dump) + 2);
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos);

    EXPECT_EQ(g_System.started, 0);
    EXPECT_EQ(g_System.starting, 0);
    EXPECT_EQ(g_System.ending, 1);
    EXPECT_EQ(g_System.comStarted, 0);
    EXPECT_EQ(g_System.lock.locked, 0);
    EXPECT_EQ(CurrentDirectory(), dir.path());

    // Start-up filled the tables the video decoder reads with.
    EXPECT_EQ(g_YCbCrTables.clamp[0], 0);
    EXPECT_EQ(g_YCbCrTables.clamp[512 + 100], 100);
    EXPECT_EQ(g_YCbCrTables.clamp[1279], 255);
    EXPECT_EQ(g_YCbCrTables.crToRed[255], 127 * 26148);
    EXPECT_EQ(g_YCbCrTables.luma[0], -16 * 19070);
}

// Graphics shutdown ends the fonts first in every case, so a start that
// fails before graphics still shows the font lines, between the failure and
// the end of COM.
TEST(Lifecycle, AStartThatFailsBeforeGraphicsEndsTheFonts) {
    zt::ScopedTempDir dir;
    ASSERT_NE(MakeRivalWindow(), nullptr);
    ChangeWindowMode(1);
    EXPECT_EQ(InitLibrary(), -1);
    std::vector<std::string> lines = LogLinesOf(dir.path() + "/Log.txt");
    int window = FindLine(lines, "二重起動されています");
    int fonts = FindLine(lines, "フォントの初期化を行います", window + 1);
    int fontsDone = FindLine(lines, "フォントの初期化は正常に終了しました", fonts + 1);
    int comEnd = FindLine(lines, "ＣＯＭを終了... 完了", fontsDone + 1);
    EXPECT_GT(window, 0);
    EXPECT_GT(fonts, window);
    EXPECT_GT(fontsDone, fonts);
    EXPECT_GT(comEnd, fontsDone);
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos) << lines.back();
}

int ScreenSaverActive() {
    int active = 0;
    OsSystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    return active;
}

// A start-up that fails at the main window gives back the screen saver, the
// timer period and the class it took, so the next start can go at once.
struct WindowFailure {
    const char* name;
    const char* logLine;
    // Sets the failure up; returns what to undo afterwards.
    std::function<std::function<void()>()> prepare;
};

TEST(Lifecycle, FailedWindowStartUndoesWhatItChanged) {
    const WindowFailure failures[] = {
        {"second instance", "ソフトの二重起動検査... 二重起動されています、ソフトを終了します",
         [] {
             OsWindow* rival = MakeRivalWindow();
             EXPECT_NE(rival, nullptr);
             return std::function<void()>([rival] {
                 OsDestroyWindow(rival);
                 OsUnregisterClass("Z123987V", nullptr);
             });
         }},
        // The class is taken in this process already, without a window, so
        // the second-instance check passes and the registration fails.
        {"class registration", "ウインドウクラスを登録します... ウインドウクラスの登録に失敗しました",
         [] {
             OsWindowClass windowClass = {};
             windowClass.procedure = OsDefWindowProc;
             windowClass.className = "Z123987V";
             EXPECT_NE(OsRegisterClass(&windowClass), 0);
             return std::function<void()>([] { OsUnregisterClass("Z123987V", nullptr); });
         }},
        // Every window slot of the process is taken.
        {"window creation", "ウインドウの作成に失敗しました",
         [] {
             OsWindowClass windowClass = {};
             windowClass.procedure = OsDefWindowProc;
             windowClass.className = "filler";
             EXPECT_NE(OsRegisterClass(&windowClass), 0);
             std::vector<OsWindow*> fillers;
             while (OsWindow* w = OsCreateWindowEx(0, "filler", "filler", 0, 0, 0, 8, 8, nullptr)) fillers.push_back(w);
             return std::function<void()>([fillers] {
                 for (OsWindow* w : fillers) OsDestroyWindow(w);
                 OsUnregisterClass("filler", nullptr);
             });
         }},
    };
    for (const WindowFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        zt::ScopedTempDir dir;
        ASSERT_EQ(ScreenSaverActive(), 1);
        const int periods = OsTimerPeriodRequests();
        std::function<void()> undo = failure.prepare();
        ChangeWindowMode(1);
        EXPECT_EQ(InitLibrary(), -1);
        std::vector<std::string> lines = LogLinesOf(dir.path() + "/Log.txt");
        EXPECT_GE(FindLine(lines, failure.logLine), 0);
        EXPECT_EQ(ScreenSaverActive(), 1);
        // The system report's raise stays, as after every start; the window's is undone.
        EXPECT_EQ(OsTimerPeriodRequests(), periods + 1);
        undo();
        EXPECT_EQ(OsFindWindow("Z123987V", nullptr), nullptr) << "class and lock given back";

        ASSERT_EQ(InitLibrary(), 0);
        EXPECT_EQ(PumpMessages(), 0);
        EXPECT_EQ(EndLibrary(), 0);
        EXPECT_EQ(OsTimerPeriodRequests(), periods + 2);
    }
}

TEST(Lifecycle, SecondInitLibraryReturnsZeroAndLogsNothing) {
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    std::string before = zt::ReadFileBytes("Log.txt");
    int recursion = g_System.lock.recursionCount;

    EXPECT_EQ(InitLibrary(), 0);
    EXPECT_EQ(zt::ReadFileBytes("Log.txt"), before);
    EXPECT_EQ(g_System.lock.recursionCount, recursion);
    EndLibrary();
}

TEST(Lifecycle, EndLibraryBeforeInitLibraryDoesNothing) {
    zt::ScopedTempDir dir;
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_FALSE(zt::FileExists("Log.txt"));
    EXPECT_EQ(g_System.lock.created, 0);
    EXPECT_EQ(OsTimerPeriodRequests(), 0);
}

// A start directory of every length the system gives, here one 300 bytes
// below the temporary directory: the log is written in it and the end comes
// back to it.
TEST(Lifecycle, EndLibraryRestoresTheStartDirectoryAndEndsTheLogWithTheDump) {
    zt::ScopedTempDir dir;
    std::string deep = dir.path();
    for (int level = 0; deep.size() < dir.path().size() + 300; ++level) {
        deep += "/" + std::string(50, char('a' + level));
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    for (const std::string& start : {dir.path(), deep}) {
        SCOPED_TRACE(start.size());
        ASSERT_EQ(chdir(start.c_str()), 0);
        ChangeWindowMode(1);
        ASSERT_EQ(InitLibrary(), 0);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(mkdir("elsewhere", 0700) == 0 || errno == EEXIST, true);
        ASSERT_EQ(chdir("elsewhere"), 0);
        std::vector<std::string> first = LogLinesOf(start + "/Log.txt");
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[0], "システムの情報を出力します");

        EXPECT_EQ(EndLibrary(), 0);
        EXPECT_EQ(CurrentDirectory(), start);
        EXPECT_EQ(g_System.started, 0);
        EXPECT_EQ(g_System.lock.created, 0);

        std::vector<std::string> lines = LogLinesOf(start + "/Log.txt");
        std::vector<std::string> added(lines.begin() + static_cast<long>(std::min(first.size(), lines.size())), lines.end());
        // Shutdown ends COM after the window and closes with the dump.
        int comEnd = FindLine(added, "ＣＯＭを終了... 完了");
        EXPECT_GT(comEnd, FindLine(added, "ウインドウが破棄されようとしています"));
        ASSERT_GE(added.size(), 3u);
        EXPECT_EQ(added[added.size() - 2], "Alloc memory dump");
        EXPECT_EQ(added.back(), "\tTotal size:0(0.000kb)  Alloc num:0");
    }
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::vector<std::string> lines = LogLinesOf(dir.path() + "/Log.txt");

    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(LogLinesOf(dir.path() + "/Log.txt").size(), lines.size());

    // After the end the framework starts again with a new lock and a new log.
    EXPECT_EQ(InitLibrary(), 0);
    EXPECT_EQ(g_System.lock.created, 1);
    EXPECT_EQ(LogLinesOf(dir.path() + "/Log.txt")[0], "システムの情報を出力します");
    EndLibrary();
}

}  // namespace
