// The framework as others get it: `cmake --install` into a fresh prefix,
// then the example program outside the tree built against it, through the
// CMake package (with g++ and with clang++) and through pkg-config, from
// UTF-8 sources with no character-set flag, and run headless in capture
// mode; a second program that uses the text encoding and title calls, and a
// C program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "png_file.h"
#include "test_support.h"
#include "zavik/version.h"

namespace {

int Shell(const std::string& command) {
    int status = std::system((command + " > output.txt 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

std::string Output() { return zt::ReadFileBytes("output.txt"); }

class InstalledPackage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Shell("cmake --install " + zt::BuildDir() + " --prefix " + prefix()), 0) << Output();
    }
    std::string prefix() const { return dir_.path() + "/prefix"; }
    // Runs the example for a few frames without a display or a speaker and
    // checks its last captured picture shows its line of text.
    void ExpectRunsHeadless(const std::string& program) {
        std::string environment = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ZAVIK_CAPTURE_DIR=" +
                                  dir_.path() + "/capture ZAVIK_CAPTURE_EVERY=5 ";
        ASSERT_EQ(Shell(environment + program + " 10"), 0) << Output();
        EXPECT_TRUE(zt::FileExists("Log.txt"));
        zt::PngPicture picture;
        ASSERT_TRUE(zt::ReadPng("capture/frame-000010.png", &picture));
        int white = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 200; ++x) white += picture.at(x, y) == 0xFFFFFF;
        EXPECT_GT(white, 50);
    }

    zt::ScopedTempDir dir_;
};

TEST_F(InstalledPackage, HoldsTheLibrariesTheHeaderAndBothPackageFiles) {
    for (const char* file : {"lib/libzavik.a", "lib/libzavik_platform.a", "include/zavik/zavik.h",
                             "include/zavik/version.h", "lib/cmake/Zavik/ZavikConfig.cmake",
                             "lib/cmake/Zavik/ZavikConfigVersion.cmake", "lib/cmake/Zavik/ZavikTargets.cmake",
                             "lib/pkgconfig/zavik.pc"}) {
        EXPECT_TRUE(zt::FileExists(prefix() + "/" + file)) << file;
    }
}

TEST_F(InstalledPackage, AProgramOutsideTheTreeBuildsWithFindPackageAndRuns) {
    ASSERT_EQ(Shell("cmake -S " ZAVIK_SOURCE_DIR "/examples/hello -B hello-build -DCMAKE_PREFIX_PATH=" + prefix() +
                  " -DCMAKE_CXX_FLAGS='" ZAVIK_PACKAGE_CXX_FLAGS "'"),
              0)
        << Output();
    ASSERT_EQ(Shell("cmake --build hello-build"), 0) << Output();
    ExpectRunsHeadless("hello-build/hello");
}

// The header reads as C99 (with -pedantic -Werror), and a C program links
// the libraries and runs like the C++ example.
TEST_F(InstalledPackage, ACProgramBuildsAgainstTheHeaderAndRuns) {
    ASSERT_EQ(Shell("cmake -S " ZAVIK_SOURCE_DIR "/tests/package/c_calls -B c-build -DCMAKE_PREFIX_PATH=" + prefix() +
                    " -DCMAKE_C_FLAGS='" ZAVIK_PACKAGE_CXX_FLAGS "' -DCMAKE_CXX_FLAGS='" ZAVIK_PACKAGE_CXX_FLAGS "'"),
              0)
        << Output();
    ASSERT_EQ(Shell("cmake --build c-build"), 0) << Output();
    ExpectRunsHeadless("c-build/c_calls");
}

TEST_F(InstalledPackage, TheInputCallsProgramBuildsAndAnswersHeadless) {
    ASSERT_EQ(Shell("cmake -S " ZAVIK_SOURCE_DIR "/tests/package/input_calls -B input-build -DCMAKE_PREFIX_PATH=" +
                    prefix() + " -DCMAKE_CXX_FLAGS='" ZAVIK_PACKAGE_CXX_FLAGS "'"),
              0)
        << Output();
    ASSERT_EQ(Shell("cmake --build input-build"), 0) << Output();
    ASSERT_EQ(Shell("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy input-build/input_calls"), 0) << Output();
    std::string output = Output();
    // Headless: no pointer has been over the window, no button or pad.
    for (const char* line :
         {"GetMousePoint = -1\n", "GetMouseInput = 0\n", "GetMouseWheelRotation = 0\n", "GetJoypadCount = 0\n",
          "GetJoypadStick(0, 0) = -1\n", "SetMouseCursorVisible(5) = -1\n", "every answer as expected\n"}) {
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    }
}

// The static libraries are g++'s; clang++ links them through the same
// standard library. In a sanitized tree they carry g++'s sanitizer calls,
// which clang's sanitizer runtime does not serve: the plain tree runs this
// build, the sanitized one skips it.
TEST_F(InstalledPackage, AProgramOutsideTheTreeBuildsWithClang) {
    if (std::string(ZAVIK_PACKAGE_CXX_FLAGS).find("sanitize") != std::string::npos) {
        GTEST_SKIP() << "the libraries carry g++'s sanitizer calls";
    }
    ASSERT_EQ(Shell("cmake -S " ZAVIK_SOURCE_DIR "/examples/hello -B hello-clang -DCMAKE_CXX_COMPILER=clang++ "
                    "-DCMAKE_PREFIX_PATH=" +
                    prefix()),
              0)
        << Output();
    ASSERT_EQ(Shell("cmake --build hello-clang"), 0) << Output();
    ASSERT_EQ(Shell("grep -q '^CMAKE_CXX_COMPILER:.*clang' hello-clang/CMakeCache.txt"), 0);
    ExpectRunsHeadless("hello-clang/hello");
}

TEST_F(InstalledPackage, AProgramBuildsWithPkgConfigAndRuns) {
    std::string pkgConfig = "PKG_CONFIG_PATH=" + prefix() + "/lib/pkgconfig pkg-config";
    ASSERT_EQ(Shell(pkgConfig + " --exists zavik"), 0) << Output();
    ASSERT_EQ(
        Shell("c++ -std=c++20 " ZAVIK_PACKAGE_CXX_FLAGS " " ZAVIK_SOURCE_DIR "/examples/hello/main.cpp -o hello $(" +
              pkgConfig + " --cflags --libs zavik)"),
        0)
        << Output();
    ExpectRunsHeadless("./hello");
}

TEST_F(InstalledPackage, InstallsTheToolsEachWithItsHelp) {
    for (const char* tool : {"zavik_tonegen", "zvpack", "zvsound"}) {
        EXPECT_EQ(Shell(prefix() + "/bin/" + tool + " --help"), 0) << tool;
        EXPECT_EQ(Output().rfind("usage: ", 0), 0u) << tool << ": " << Output();
    }
}

// The header, the library, zavik.pc and the CMake package all give the same
// version.
TEST_F(InstalledPackage, EveryPartGivesTheSameVersion) {
    const std::string version = std::to_string(ZAVIK_VERSION_MAJOR) + "." + std::to_string(ZAVIK_VERSION_MINOR) + "." +
                                std::to_string(ZAVIK_VERSION_PATCH);
    std::string pkgConfig = "PKG_CONFIG_PATH=" + prefix() + "/lib/pkgconfig pkg-config";
    ASSERT_EQ(Shell(pkgConfig + " --modversion zavik"), 0) << Output();
    EXPECT_EQ(Output(), version + "\n");

    zt::WriteFileBytes("version.cpp",
                       "#include <cstdio>\n#include \"zavik/zavik.h\"\n"
                       "int main() { std::printf(\"%d %d\", ZAVIK_VERSION, GetZavikVersion()); }\n");
    ASSERT_EQ(Shell("c++ -std=c++20 " ZAVIK_PACKAGE_CXX_FLAGS " version.cpp -o version $(" + pkgConfig +
                    " --cflags --libs zavik)"),
              0)
        << Output();
    ASSERT_EQ(Shell("./version"), 0) << Output();
    const std::string number = std::to_string(ZAVIK_VERSION);
    EXPECT_EQ(Output(), number + " " + number);

    ASSERT_EQ(Shell("mkdir -p package"), 0);
    zt::WriteFileBytes("package/CMakeLists.txt",
                       "cmake_minimum_required(VERSION 3.20)\nproject(V CXX)\n"
                       "find_package(Zavik " +
                           version + " EXACT REQUIRED)\n");
    EXPECT_EQ(Shell("cmake -S package -B package-build -DCMAKE_PREFIX_PATH=" + prefix()), 0) << Output();
}

// The text calls program sets UTF-8 and its title before start-up and
// checks every text entry; its files have names that are not ASCII.
TEST_F(InstalledPackage, TheTextCallsProgramRunsInUtf8) {
    ASSERT_EQ(Shell("cmake -S " ZAVIK_SOURCE_DIR "/tests/package/text_calls -B text-build -DCMAKE_PREFIX_PATH=" +
                    prefix() + " -DCMAKE_CXX_FLAGS='" ZAVIK_PACKAGE_CXX_FLAGS "'"),
              0)
        << Output();
    ASSERT_EQ(Shell("cmake --build text-build"), 0) << Output();
    const std::string sound = reinterpret_cast<const char*>(u8"音/é한.wav");
    const std::string picture = reinterpret_cast<const char*>(u8"图片/ñ.bmp");
    ASSERT_EQ(
        Shell("mkdir -p run/" + sound.substr(0, sound.find('/')) + " run/" + picture.substr(0, picture.find('/')) +
              " && sox -n -r 22050 -c 1 -b 16 'run/" + sound + "' synth 0.2 sine 440"),
        0)
        << Output();
    // A 2 x 2 red BMP, 24 bits, rows padded to 8 bytes.
    std::string bmp = std::string("BM") + std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0", 12) +
                      std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0", 16) + std::string(24, '\0');
    std::string row = std::string("\0\0\xFF\0\0\xFF\0\0", 8);
    zt::WriteFileBytes("run/" + picture, bmp + row + row);
    std::string environment = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ZAVIK_CAPTURE_DIR=" + dir_.path() +
                              "/capture ZAVIK_CAPTURE_EVERY=5 ";
    ASSERT_EQ(Shell("cd run && " + environment + "../text-build/text_calls 10"), 0) << Output();
    zt::PngPicture shot;
    ASSERT_TRUE(zt::ReadPng("capture/frame-000010.png", &shot));
    int hangul = 0, formatted = 0;
    for (int x = 0; x < 200; ++x) {
        for (int y = 0; y < 26; ++y) hangul += shot.at(x, y) == 0xFFFFFF;
        for (int y = 30; y < 48; ++y) formatted += shot.at(x, y) == 0xFFFFFF;
    }
    EXPECT_GT(hangul, 100);
    EXPECT_GT(formatted, 50);
    EXPECT_EQ(shot.at(1, 61), 0xFF0000u);
}

}  // namespace
