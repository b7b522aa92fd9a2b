/*
 * Holds the file, log and process helpers that the tests share. ScopedTempDir creates a directory
 * with a random name, enters it, and on destruction goes back, unlists the directory and removes
 * it. Every live directory is also listed in an environment variable. A death-test child, which
 * inherits that variable, therefore takes its parent's directories in creation order instead of
 * making new ones. LoggedTest pairs one such directory with a cleared log state whose start
 * directory is that directory.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <random>
#include <unistd.h>
#include <vector>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"

namespace zt {

namespace {

// The directories of the live ScopedTempDirs, oldest first, kept in the
// environment for a death test's child. Where a death test runs in a new
// process (on Windows), that process runs the case again from its start:
// its directories are then the parent's, in the same order, so that what
// it leaves (the log) is where the parent looks.
const char kLiveDirs[] = "ZAVIK_TEST_LIVE_DIRS";
const char kSeparator = '|';
// How many inherited entries this process has taken: the n-th ScopedTempDir in a child gets the
// parent's n-th directory.
size_t g_borrowedDirs = 0;

std::vector<std::string> LiveDirs() {
    std::vector<std::string> dirs;
    const char* text = std::getenv(kLiveDirs);
    std::string all = text ? text : "";
    // An unset or empty variable gives an empty list; "a|b" gives a and b.
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find(kSeparator, start);
        if (end == std::string::npos) end = all.size();
        dirs.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return dirs;
}

void SetLiveDirs(const std::vector<std::string>& dirs) {
    std::string all;
    for (const std::string& dir : dirs) all += (all.empty() ? "" : std::string(1, kSeparator)) + dir;
    // An empty list removes the variable rather than leaving it set but empty.
    if (all.empty()) {
        unsetenv(kLiveDirs);
    } else {
        setenv(kLiveDirs, all.c_str(), 1);
    }
}

// gtest sets this flag only in the process that runs a death test's statement.
bool InDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

}  // namespace

ScopedTempDir::ScopedTempDir() {
    std::error_code ec;
    previous_ = std::filesystem::current_path(ec).string();
    if (InDeathTestChild()) {
        std::vector<std::string> live = LiveDirs();
        // Once the inherited entries are used up, a child makes its own directory as a parent
        // would.
        if (g_borrowedDirs < live.size()) {
            path_ = live[g_borrowedDirs++];
            borrowed_ = true;
            if (chdir(path_.c_str()) != 0) ADD_FAILURE() << "chdir failed";
            return;
        }
    }
    // A name no other test process holds: create_directory fails on one that exists.
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::random_device random;
    // Up to 100 random names are tried; a false result from create_directory means the name was
    // taken, and the loop tries another.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "zavik-test-%08x", static_cast<unsigned>(random()));
        if (std::filesystem::create_directory(base / name, ec)) path_ = (base / name).string();
    }
    // Without a directory, the working directory stays as it was and nothing is listed.
    if (path_.empty()) {
        ADD_FAILURE() << "no temporary directory in " << base.string();
        return;
    }
    std::vector<std::string> live = LiveDirs();
    live.push_back(path_);
    SetLiveDirs(live);
    if (chdir(path_.c_str()) != 0) ADD_FAILURE() << "chdir failed";
}

ScopedTempDir::~ScopedTempDir() {
    // If going back fails, the directory is neither unlisted nor removed.
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) return;
    // A borrowed directory belongs to the parent, which unlists and removes it.
    if (path_.empty() || borrowed_) return;
    std::vector<std::string> live = LiveDirs();
    // Searches from the newest entry, so a path listed twice loses its last entry.
    for (size_t i = live.size(); i-- > 0;) {
        if (live[i] == path_) {
            live.erase(live.begin() + long(i));
            break;
        }
    }
    SetLiveDirs(live);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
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

// At each line start, an optional "-" and then digits followed by ":" are skipped. Because j > i,
// at least one of them must be present: "123:x" becomes "x" and "-5:x" becomes "x". A line with no
// ":" right after the digits is kept whole.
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
            // The prefix can run to the end of the file, leaving nothing to copy.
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
        // Only CR LF ends a line; a lone LF stays inside the line.
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line += all[i];
        }
    }
    // A final line without CR LF is still returned, but an empty remainder is not.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string BuildDir() {
    const char* dir = std::getenv("ZAVIK_TEST_BIN");
    return dir ? dir : ".";
}

void LoggedTest::SetUp() {
    // dir_ is constructed before SetUp runs, so getcwd records the temporary directory as the
    // start directory, the one whose Log.txt Log() reads.
    std::memset(&g_System.log, 0, sizeof g_System.log);
    ASSERT_NE(getcwd(g_System.log.startDirectory, sizeof g_System.log.startDirectory), nullptr);
    OpenLog();
}

void LoggedTest::TearDown() { std::memset(&g_System.log, 0, sizeof g_System.log); }

std::string LoggedTest::Log() const { return LogWithoutTimes(dir_.path() + "/Log.txt"); }

std::string StandardErrorOf(void (*run)()) {
    // Flushing first keeps text that was buffered before the call out of the capture.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    FILE* capture = std::tmpfile();
    if (saved < 0 || capture == nullptr) return "(cannot capture standard error)";
    // Redirects descriptor 2 itself, so both stdio writes and direct descriptor writes reach the
    // file; saved restores the original afterwards.
    dup2(fileno(capture), STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    // The writes left the file offset at the end, so the file is rewound before reading.
    std::rewind(capture);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;) text.append(buffer, n);
    std::fclose(capture);
    return text;
}

}  // namespace zt
