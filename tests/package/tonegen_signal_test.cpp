#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace {

// zavik_tonegen ends on SIGTERM and on SIGINT while it writes, leaving no
// half-written file, with the exit code a shell gives for the signal. It
// writes into a pipe named like its file, so the test sees it writing and
// it cannot finish before the request arrives.
TEST(Tonegen, EndsInOrderOnTerminationRequests) {
    zt::ScopedTempDir dir;
    std::string program = zt::BuildDir() + "/tools/tonegen/zavik_tonegen";
    for (int request : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(request);
        ASSERT_EQ(mkfifo("tone.wav", 0600), 0);
        pid_t pid = fork();
        if (pid == 0) {
            execl(program.c_str(), "zavik_tonegen", "tone.wav", "600", static_cast<char*>(nullptr));
            // The reader waits for a writer: one that writes nothing.
            close(open("tone.wav", O_WRONLY));
            _exit(127);
        }
        int in = open("tone.wav", O_RDONLY);
        ASSERT_GE(in, 0);
        std::string start;
        char bytes[65536];
        while (start.size() < 4) {
            ssize_t got = read(in, bytes, sizeof bytes);
            if (got <= 0) break;
            start.append(bytes, size_t(got));
        }
        EXPECT_EQ(start.substr(0, 4), "RIFF");
        kill(pid, request);
        while (read(in, bytes, sizeof bytes) > 0) {
        }
        close(in);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + request);
        EXPECT_FALSE(zt::FileExists("tone.wav"));
        unlink("tone.wav");
    }
}

}  // namespace
