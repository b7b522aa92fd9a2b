// A fresh start directory with an open log for each diagnostics test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "test_support.h"

namespace diagtest {

// Log bytes with every time prefix that starts a line replaced by "T:", so
// that a missing or doubled prefix still shows in a comparison.
inline std::string MaskTimes(const std::string& bytes) {
    std::string out;
    bool lineStart = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (lineStart) {
            lineStart = false;
            size_t j = i;
            if (j < bytes.size() && bytes[j] == '-') ++j;
            size_t digits = j;
            while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') ++j;
            if (j > digits && j < bytes.size() && bytes[j] == ':') {
                out += "T:";
                i = j;
                continue;
            }
        }
        out += bytes[i];
        if (bytes[i] == '\n') lineStart = true;
    }
    return out;
}

// Records the working directory as the start directory, the way start-up
// does before it opens the log.
inline void RecordStartDirectory() {
    ASSERT_NE(getcwd(g_System.log.startDirectory, sizeof g_System.log.startDirectory), nullptr);
}

class LogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_System.log, 0, sizeof g_System.log);
        RecordStartDirectory();
        OpenLog();
    }
    void TearDown() override { std::memset(&g_System.log, 0, sizeof g_System.log); }

    std::string Log() const { return MaskTimes(zt::ReadFileBytes(dir_.path() + "/Log.txt")); }

    zt::ScopedTempDir dir_;
};

}  // namespace diagtest
