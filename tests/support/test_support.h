// Helpers shared by the test programs.
#pragma once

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

}  // namespace zt
