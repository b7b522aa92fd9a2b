// The README's "A program of your own" as a newcomer follows it: its command
// blocks run as written, each route (CMake, pkg-config) alone in a fresh
// shell that knows nothing but HOME and PATH, in a directory that holds the
// checkout's examples/ and build/ as the root of a checkout does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The indented command blocks of one README section, in order.
std::vector<std::string> CommandBlocks(const std::string& readme, const std::string& heading) {
    std::vector<std::string> blocks;
    size_t start = readme.find("\n" + heading + "\n");
    if (start == std::string::npos) return blocks;
    size_t end = readme.find("\n## ", start + 1);
    std::istringstream section(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::string line;
    std::string block;
    while (std::getline(section, line)) {
        if (line.rfind("    ", 0) == 0) {
            block += line.substr(4) + "\n";
        } else if (!block.empty()) {
            blocks.push_back(block);
            block.clear();
        }
    }
    if (!block.empty()) blocks.push_back(block);
    return blocks;
}

class ReadmeRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        // The README's commands link unsanitized programs, which a sanitized
        // build's libraries cannot take; the normal build runs them.
        if (std::string(ZAVIK_PACKAGE_CXX_FLAGS) != "") GTEST_SKIP() << "sanitized libraries";
        std::vector<std::string> blocks =
            CommandBlocks(zt::ReadFileBytes(ZAVIK_SOURCE_DIR "/README.md"), "## A program of your own");
        ASSERT_GE(blocks.size(), 3u);
        install_ = blocks[0];
        ASSERT_NE(install_.find("cmake --install build"), std::string::npos) << install_;
        for (size_t i = 1; i < blocks.size(); ++i) {
            (blocks[i].find("pkg-config") == std::string::npos ? cmakeRoute_ : pkgConfigRoute_) += blocks[i];
        }
        ASSERT_EQ(std::system(("ln -s " ZAVIK_SOURCE_DIR "/examples examples && ln -s " + zt::BuildDir() + " build")
                                  .c_str()),
                  0);
    }

    // Runs the commands with `bash -e` in a fresh environment; the exit code.
    int RunFresh(const std::string& commands) {
        zt::WriteFileBytes("route.sh", commands);
        std::string shell =
            "env -i HOME=" + dir_.path() + "/home PATH=/usr/local/bin:/usr/bin:/bin bash -e route.sh > route.txt 2>&1";
        int status = std::system(shell.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }

    zt::ScopedTempDir dir_;
    std::string install_, cmakeRoute_, pkgConfigRoute_;
};

TEST_F(ReadmeRoutes, TheCMakeRouteWorksAlone) {
    ASSERT_EQ(RunFresh(install_ + cmakeRoute_), 0) << install_ + cmakeRoute_ << zt::ReadFileBytes("route.txt");
    EXPECT_TRUE(zt::FileExists("build-hello/Log.txt"));
}

TEST_F(ReadmeRoutes, ThePkgConfigRouteWorksAlone) {
    ASSERT_EQ(RunFresh(install_ + pkgConfigRoute_), 0) << install_ + pkgConfigRoute_ << zt::ReadFileBytes("route.txt");
    EXPECT_TRUE(zt::FileExists("build-hello-pc/Log.txt"));
}

}  // namespace
