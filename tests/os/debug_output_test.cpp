#include <gtest/gtest.h>

#include <string>

#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "test_support.h"

namespace {

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The bytes that reach standard error, read back as they are (no line-end
// translation on the way).
const char* g_text;
std::string Output(const char* text) {
    g_text = text;
    return zt::StandardErrorOf([] { OsDebugOutput(g_text); });
}

}  // namespace

TEST(OsDebugOutput, ConvertsShiftJisToUtf8) {
    struct {
        const char* shiftJis;
        std::string utf8;
    } cases[] = {
        {"plain ascii\r\n", "plain ascii\r\n"},
        {"成功しました\n", Utf8(u8"成功しました\n")},
        {"ＣＯＭの初期化... ", Utf8(u8"ＣＯＭの初期化... ")},
        {"\xB1\xB2", Utf8(u8"ｱｲ")},  // half-width katakana are single bytes
        {"表示", Utf8(u8"表示")},     // second byte 0x5C is no backslash here
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Output(c.shiftJis), c.utf8) << c.shiftJis;
    EXPECT_EQ(Output(nullptr), "");
}

TEST(OsDebugOutput, PassesBytesThatDoNotConvert) {
    EXPECT_EQ(Output("a\xFF" "b"), "a\xFF" "b");
    EXPECT_EQ(Output("a\x81"), "a\x81");  // a lead byte cut off at the end
    EXPECT_EQ(Output("\x81\x20z"), "\x81\x20z");
}

TEST(OsDebugOutput, LongTextsComeOutWhole) {
    std::string shiftJis, utf8;
    for (int i = 0; i < 2000; ++i) {
        shiftJis += "あa";
        utf8 += Utf8(u8"あa");
    }
    EXPECT_EQ(Output(shiftJis.c_str()), utf8);
}

TEST(OsExitProcess, EndsWithTheExitCode) {
    EXPECT_EXIT(OsExitProcess(-1), zt::ExitedWithMinusOne, "");
    EXPECT_EXIT(OsExitProcess(3), ::testing::ExitedWithCode(3), "");
}
