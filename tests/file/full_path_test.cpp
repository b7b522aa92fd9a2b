/*
 * Checks MakeFullPath, which turns a path into an absolute one with '/' separators, and ToOsPath,
 * which only turns separators, including how each treats results too long for its buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "framework/file/full_path.h"
#include "test_support.h"

namespace {

TEST(MakeFullPath, TableOfPaths) {
    // The expected results take dir.path() as the working directory.
    zt::ScopedTempDir dir;
    const std::string cwd = dir.path();
    // Backslashes become '/', and "." and empty parts drop. ".." removes the part before it but
    // never climbs above "/". A trailing '/' goes, and "C:" stays an ordinary name.
    struct Case { const char* path; std::string full; } cases[] = {
        {"a.wav", cwd + "/a.wav"},
        {"se\\a.wav", cwd + "/se/a.wav"},
        {"SE/A.WAV", cwd + "/SE/A.WAV"},
        {"./se/./a.wav", cwd + "/se/a.wav"},
        {"se//a.wav", cwd + "/se/a.wav"},
        {"se/x/../a.wav", cwd + "/se/a.wav"},
        {"se/", cwd + "/se"},
        {"se/..", cwd},
        {".", cwd},
        {"", cwd},
        {"/x/y.wav", "/x/y.wav"},
        {"\\x\\y.wav", "/x/y.wav"},
        {"\\\\x\\y.wav", "/x/y.wav"},
        {"/", "/"},
        {"/..", "/"},
        {"/../../x/./y", "/x/y"},
        {"/x/..", "/"},
        {"C:\\GAME", cwd + "/C:/GAME"},
        // The second byte of a two-byte character is no separator.
        {"\x83\x5C\\a", cwd + "/\x83\x5C/a"},
    };
    for (const Case& c : cases) {
        // The "junk" start shows the result is written whole, not appended.
        char out[FULL_PATH_SIZE] = "junk";
        EXPECT_EQ(MakeFullPath(c.path, out), 0) << c.path;
        EXPECT_EQ(std::string(out), c.full) << c.path;
    }
    char out[FULL_PATH_SIZE];
    EXPECT_EQ(MakeFullPath(nullptr, out), 0);
    EXPECT_EQ(std::string(out), cwd);
}

TEST(MakeFullPath, ResultsThatDoNotFitAreRefused) {
    char out[FULL_PATH_SIZE];
    // "/" plus 254 characters, 255 in all, is accepted. One more is refused and leaves an empty
    // string.
    std::string exact = "/" + std::string(254, 'a');
    EXPECT_EQ(MakeFullPath(exact.c_str(), out), 0);
    EXPECT_EQ(std::string(out), exact);
    std::string over = "/" + std::string(255, 'a');
    EXPECT_EQ(MakeFullPath(over.c_str(), out), -1);
    EXPECT_EQ(out[0], '\0');
    // Long input that shrinks below the limit is fine.
    std::string shrinking = "/" + std::string(200, 'b') + "/../" + std::string(200, 'c');
    EXPECT_EQ(MakeFullPath(shrinking.c_str(), out), 0);
    EXPECT_EQ(std::string(out), "/" + std::string(200, 'c'));
    std::string many;
    for (int i = 0; i < 200; ++i) many += "x/";
    // 200 "x/" parts give a 399-character result, too long though no single part is.
    EXPECT_EQ(MakeFullPath(("/" + many).c_str(), out), -1);
}

TEST(ToOsPath, TurnsSeparatorsAndKeepsTwoByteCharacters) {
    char out[16];
    EXPECT_EQ(ToOsPath("a\\b/c", out, sizeof out), 0);
    EXPECT_STREQ(out, "a/b/c");
    EXPECT_EQ(ToOsPath("\x83\x5C\\", out, sizeof out), 0);
    EXPECT_STREQ(out, "\x83\x5C/");
    // 16 characters need 17 bytes with the terminator, one more than out holds.
    EXPECT_EQ(ToOsPath("0123456789abcdef", out, sizeof out), -1);
    EXPECT_EQ(ToOsPath("0123456789abcde", out, sizeof out), 0);
}

}  // namespace
