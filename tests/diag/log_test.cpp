/*
 * Checks that the log writer produces exact output bytes, and also covers its time prefix, its
 * file handling and the tracked copy it makes of long texts. Each table case runs WRITE, FORMAT,
 * INDENT and OUTDENT steps through RunSteps on a freshly opened log. It then compares the result
 * with Log(), which returns the file with each time prefix shown as "T:". Other tests set or
 * inspect g_System.log directly: the start time, the start directory, and the indent and open-line
 * state. The last test runs without the fixture and shows that writes made before any open are
 * dropped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "diag_fixture.h"
#include "framework/diag/tracked_memory.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/sleep.h"

using diagtest::LogFixture;
using diagtest::MaskTimes;

namespace {

// Each kind maps to one logging call in RunSteps; only WRITE and FORMAT use the step's text.
enum StepKind { WRITE, FORMAT, INDENT, OUTDENT };
struct Step {
    StepKind kind;
    std::string text;
};
struct LogCase {
    const char* name;
    std::vector<Step> steps;
    std::string expected;  // "T:" stands for a time prefix
};

// Runs the steps in order and asserts each call's return value: -1 for both writers and 0 for
// indent and outdent, so a case also fails if a return code changes. FORMAT passes the text as a
// "%s" argument, so a percent sign in it is never read as a conversion.
void RunSteps(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        switch (step.kind) {
        case WRITE: EXPECT_EQ(WriteLog(step.text.c_str()), -1); break;
        case FORMAT: EXPECT_EQ(WriteLogFormat("%s", step.text.c_str()), -1); break;
        case INDENT: EXPECT_EQ(LogIndent(), 0); break;
        case OUTDENT: EXPECT_EQ(LogOutdent(), 0); break;
        }
    }
}

// The expected bytes encode several rules. A prefix and the current tabs appear only where a write
// starts a new line. A bare LF becomes CR LF until the first CR LF in the same text, and the rest
// of that text is copied unchanged. For example, "a\nb\r\nc\n" gives "T:a\r\nb\r\nc\n". A byte in
// a lead range takes the next byte with it, so in "\x81\nx\n" only the second LF becomes CR LF.
const std::vector<LogCase> kCases = {
    {"pair on one line", {{WRITE, "ＣＯＭの初期化... "}, {WRITE, "成功しました\n"}}, "T:ＣＯＭの初期化... 成功しました\r\n"},
    {"two lines in one text share one prefix", {{WRITE, "a\nb\n"}}, "T:a\r\nb\r\n"},
    {"each write after a line end gets a prefix", {{WRITE, "a\n"}, {WRITE, "b\n"}}, "T:a\r\nT:b\r\n"},
    {"open line stays open", {{WRITE, "a"}}, "T:a"},
    {"text after an inner line feed continues", {{WRITE, "a\nb"}, {WRITE, "c\n"}}, "T:a\r\nbc\r\n"},
    {"two tabs after two indents", {{INDENT, ""}, {INDENT, ""}, {WRITE, "x\n"}}, "T:\t\tx\r\n"},
    {"inner lines get no tabs", {{INDENT, ""}, {WRITE, "a\nb\n"}}, "T:\ta\r\nb\r\n"},
    {"continuation gets no tabs", {{INDENT, ""}, {WRITE, "a "}, {WRITE, "b\n"}}, "T:\ta b\r\n"},
    {"outdent at zero stays zero", {{OUTDENT, ""}, {WRITE, "x\n"}, {INDENT, ""}, {WRITE, "y\n"}},
     "T:x\r\nT:\ty\r\n"},
    {"indent and outdent pair", {{INDENT, ""}, {WRITE, "a\n"}, {OUTDENT, ""}, {WRITE, "b\n"}}, "T:\ta\r\nT:b\r\n"},
    {"existing CR LF: rest copied unchanged", {{WRITE, "a\r\nb\nc\n"}}, "T:a\r\nb\nc\n"},
    {"bare LF converted up to the first CR LF", {{WRITE, "a\nb\r\nc\n"}}, "T:a\r\nb\r\nc\n"},
    {"CR alone is kept", {{WRITE, "a\rb\n"}}, "T:a\rb\r\n"},
    {"second byte of a two-byte character is never a line feed", {{WRITE, "\x81\nx\n"}},
     "T:\x81\nx\r\n"},
    {"upper lead range", {{WRITE, "\xE0\n\xFC\n"}}, "T:\xE0\n\xFC\n"},
    {"half-width kana is a single byte", {{WRITE, "\xB1\n"}}, "T:\xB1\r\n"},
    {"0x80, 0xA0 and 0xFD are single bytes", {{WRITE, "\x80\n\xA0\n\xFD\n"}}, "T:\x80\r\n\xA0\r\n\xFD\r\n"},
    {"two-byte text with a 0x5C second byte", {{WRITE, "表示\n"}}, "T:表示\r\n"},
    {"lone lead byte at the end does not eat the next write", {{WRITE, "a\x81"}, {WRITE, "\n"}},
     "T:a\x81\r\n"},
    {"empty text writes nothing and keeps the line open", {{WRITE, "a"}, {WRITE, ""}, {WRITE, "b\n"}}, "T:ab\r\n"},
    {"empty text at a line start writes no prefix", {{WRITE, ""}, {WRITE, "x\n"}}, "T:x\r\n"},
    {"line feed alone", {{WRITE, "\n"}}, "T:\r\n"},
    {"format appends a line feed", {{FORMAT, "abc"}}, "T:abc\r\n"},
    {"format ends an open line", {{WRITE, "a "}, {FORMAT, "b"}}, "T:a b\r\n"},
    {"format with an own line feed gives an empty line", {{FORMAT, "a\n"}}, "T:a\r\n\r\n"},
};

}  // namespace

// OpenLog empties the file and resets the indent and open-line state before each case, so cases
// cannot leak into one another; SCOPED_TRACE names the case that fails.
TEST_F(LogFixture, WriteSequencesGiveExactBytes) {
    for (const LogCase& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenLog();
        RunSteps(c.steps);
        EXPECT_EQ(Log(), c.expected);
    }
}

// The lengths straddle 255 and 256 and go well beyond them. Whatever working copy the writer makes
// must be freed again, so the tracker's block count must match its value before the write.
TEST_F(LogFixture, LongTextsUseATrackedCopyAndFreeIt) {
    for (size_t length : {254u, 255u, 256u, 300u, 5000u}) {
        SCOPED_TRACE(length);
        OpenLog();
        int blocksBefore = g_System.tracker.blockCount;
        std::string text(length, 'a');
        text[length / 2] = '\n';
        text[length - 1] = '\n';
        WriteLog(text.c_str());
        std::string expected(length / 2, 'a');
        // The LFs sit at length/2 and length-1. For 255 that is 127 and 254, so the expected text
        // is T:, 127 a's, CR LF, then 255-127-2 = 126 a's and CR LF.
        expected = "T:" + expected + "\r\n" + std::string(length - length / 2 - 2, 'a') + "\r\n";
        EXPECT_EQ(Log(), expected);
        EXPECT_EQ(g_System.tracker.blockCount, blocksBefore);
    }
}

TEST_F(LogFixture, PrefixCountsMillisecondsSinceOpen) {
    // Moving the start time back 5000 ms makes the next prefix at least 5000. The upper bound of
    // 65000 leaves room for a slow run. atoi reads the decimal number at the start of the raw
    // file, and the search for ":late" shows the colon follows it directly.
    g_System.log.startTime = OsMultimediaTime() - 5000;
    WriteLog("late\n");
    std::string bytes = zt::ReadFileBytes("Log.txt");
    int elapsed = std::atoi(bytes.c_str());
    EXPECT_GE(elapsed, 5000);
    EXPECT_LT(elapsed, 65000);
    EXPECT_NE(bytes.find(":late\r\n"), std::string::npos);

    // The second half brackets the printed time between two clock reads, both measured from the
    // startTime that OpenLog has just set; the unsigned subtraction matches the clock's uint32_t
    // values.
    OpenLog();
    uint32_t before = OsMultimediaTime();
    OsSleep(30);
    WriteLog("x\n");
    uint32_t after = OsMultimediaTime();
    elapsed = std::atoi(zt::ReadFileBytes("Log.txt").c_str());
    EXPECT_GE(elapsed, 30);
    EXPECT_LE(static_cast<uint32_t>(elapsed), after - g_System.log.startTime);
    EXPECT_GE(static_cast<uint32_t>(elapsed), before - g_System.log.startTime);
}

// The indent and the open line "open line" are left behind on purpose. OpenLog must clear the old
// file contents, the indent level and midLine, so the next write starts a fresh prefixed line with
// no tabs.
TEST_F(LogFixture, OpenLogDeletesAndRecreatesTheFile) {
    zt::WriteFileBytes("Log.txt", "old contents\r\n");
    LogIndent();
    WriteLog("open line");
    OpenLog();
    EXPECT_TRUE(zt::FileExists("Log.txt"));
    EXPECT_EQ(zt::ReadFileBytes("Log.txt"), "");
    EXPECT_EQ(g_System.log.indentLevel, 0);
    EXPECT_EQ(g_System.log.midLine, 0);
    EXPECT_STREQ(g_System.log.fileName, "Log.txt");
    WriteLog("new\n");
    EXPECT_EQ(Log(), "T:new\r\n");
}

TEST_F(LogFixture, LogStaysInTheStartDirectory) {
    zt::ScopedTempDir elsewhere;
    WriteLog("still here\n");
    // While the temporary directory exists, no Log.txt is visible under the relative name, yet the
    // text still reaches the fixture's log, so the file stays tied to the directory the log was
    // opened in.
    EXPECT_FALSE(zt::FileExists("Log.txt"));
    EXPECT_EQ(Log(), "T:still here\r\n");
}

TEST_F(LogFixture, StartDirectoryEndingInSeparator) {
    std::string dir = dir_.path() + "/";
    // A start directory that already ends in '/' must still produce a path the writer can open.
    std::strcpy(g_System.log.startDirectory, dir.c_str());
    zt::ScopedTempDir elsewhere;
    WriteLog("x\n");
    EXPECT_EQ(Log(), "T:x\r\n");
}

// No fixture has opened the log here, so both writers return -1, and no file may appear in the
// temporary directory.
TEST(LogBeforeOpen, WritesAreDroppedAndNoFileAppears) {
    zt::ScopedTempDir dir;
    EXPECT_EQ(WriteLog("nothing\n"), -1);
    EXPECT_EQ(WriteLogFormat("%d", 5), -1);
    EXPECT_FALSE(zt::FileExists("Log.txt"));
}

// "a " leaves the line open. The holder opens Log.txt with no sharing, so the next write is
// dropped, and it also prints nothing to standard error. The open-line state survives the failure,
// so "b\n" continues after "a " with no new prefix.
TEST_F(LogFixture, HeldFileDropsTheWriteAndTheNextOneRetries) {
    WriteLog("a ");
    OsFile* holder = OsOpenFile("Log.txt", OS_FILE_READ, OS_SHARE_NONE, OS_OPEN_EXISTING);
    ASSERT_NE(holder, nullptr);
    testing::internal::CaptureStderr();
    WriteLog("lost\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    OsCloseFile(holder);
    WriteLog("b\n");
    EXPECT_EQ(Log(), "T:a b\r\n");
}

// Two indents give two tabs. The standard-error copy of each line has the tabs, the text and CR
// LF, but no time prefix.
TEST_F(LogFixture, DebugOutputGetsTabsAndTextButNoPrefix) {
    LogIndent();
    LogIndent();
    // Read back as written: no line-end translation on the way.
    std::string err = zt::StandardErrorOf([] {
        WriteLog("x\n");
        WriteLog("成功しました\n");
    });
    // The u8 literal fixes the expected bytes as UTF-8, whatever execution character set the
    // compiler uses.
    EXPECT_EQ(err, std::string("\t\tx\r\n\t\t") + reinterpret_cast<const char*>(u8"成功しました") + "\r\n");
}

// A 2000-byte argument keeps only its first 1022 bytes, and the line still ends with CR LF, giving
// 1022 a's after the prefix.
TEST_F(LogFixture, OverlongFormatIsCutAndStillEndsItsLine) {
    std::string longText(2000, 'a');
    WriteLogFormat("%s", longText.c_str());
    EXPECT_EQ(Log(), "T:" + std::string(1022, 'a') + "\r\n");

    // The cut would fall between the two bytes of a character: the whole
    // character goes, so its lead byte cannot swallow the line feed.
    OpenLog();
    std::string split = std::string(1021, 'a') + "あ";
    WriteLogFormat("%s", split.c_str());
    EXPECT_EQ(Log(), "T:" + std::string(1021, 'a') + "\r\n");
    // midLine 0 shows that the line was closed even though the split character was dropped.
    EXPECT_EQ(g_System.log.midLine, 0);

    OpenLog();
    // 1020 bytes plus the two-byte character add up to exactly 1022, so nothing is cut.
    std::string fits = std::string(1020, 'a') + "あ";
    WriteLogFormat("%s", fits.c_str());
    EXPECT_EQ(Log(), "T:" + fits + "\r\n");
}
