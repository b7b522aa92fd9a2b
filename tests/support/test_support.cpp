#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"

namespace zt {

ScopedTempDir::ScopedTempDir() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
    char pattern[] = "/tmp/zavik-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    path_ = made;
    if (chdir(path_.c_str()) != 0) ADD_FAILURE() << "chdir failed";
}

ScopedTempDir::~ScopedTempDir() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) return;
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string LogWithoutTimes(const std::string& path) {
    std::string all = ReadFileBytes(path), out;
    bool lineStart = true;
    for (size_t i = 0; i < all.size(); ++i) {
        if (lineStart) {
            size_t j = i;
            if (j < all.size() && all[j] == '-') ++j;
            while (j < all.size() && all[j] >= '0' && all[j] <= '9') ++j;
            if (j > i && j < all.size() && all[j] == ':') i = j + 1;
            lineStart = false;
            if (i >= all.size()) break;
        }
        out += all[i];
        if (all[i] == '\n') lineStart = true;
    }
    return out;
}

std::vector<std::string> LogLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string all = LogWithoutTimes(path), line;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line += all[i];
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string BuildDir() {
    const char* dir = std::getenv("ZAVIK_TEST_BIN");
    return dir ? dir : ".";
}

int WaitForExit(pid_t pid, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1000;
}

void LoggedTest::SetUp() {
    std::memset(&g_System.log, 0, sizeof g_System.log);
    ASSERT_NE(getcwd(g_System.log.startDirectory, sizeof g_System.log.startDirectory), nullptr);
    OpenLog();
}

void LoggedTest::TearDown() { std::memset(&g_System.log, 0, sizeof g_System.log); }

std::string LoggedTest::Log() const { return LogWithoutTimes(dir_.path() + "/Log.txt"); }

std::string StandardErrorOf(void (*run)()) {
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    FILE* capture = std::tmpfile();
    if (saved < 0 || capture == nullptr) return "(cannot capture standard error)";
    dup2(fileno(capture), STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;) text.append(buffer, n);
    std::fclose(capture);
    return text;
}

}  // namespace zt
