// Helpers shared by the test programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace zt {

// A fresh directory under /tmp that becomes the working directory for the life
// of the object; the previous working directory comes back afterwards.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
    bool borrowed_ = false;   // a death test's child using its parent's directory
};

std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Log.txt with the "%d:" time prefix taken off every line, so that tests can
// compare the rest byte for byte. Lines keep their CR LF ends.
std::string LogWithoutTimes(const std::string& path = "Log.txt");

// The log split into lines (CR LF removed, time prefixes removed).
std::vector<std::string> LogLines(const std::string& path = "Log.txt");

// Directory of the build tree (tools and the sound-test binary live there).
std::string BuildDir();

// Exit code of a child process, or -1000 when it did not end within the
// time (it is killed then) or ended by a signal.
int WaitForExit(pid_t pid, int milliseconds);

// The death-test predicate of a process that ended with exit code -1: 255 on
// Linux, -1 itself on Windows.
bool ExitedWithMinusOne(int status);

// What `run` writes to standard error (file descriptor 2, so also what
// libraries print there), kept off the terminal.
std::string StandardErrorOf(void (*run)());

// A test in a fresh start directory with an open Log.txt.
class LoggedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The log with its time prefixes taken off.
    std::string Log() const;

    ScopedTempDir dir_;
};

}  // namespace zt
