// A child process's end as Linux reports it: waiting for one the test
// started with fork, and the status a death test sees.
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace zt {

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

bool ExitedWithMinusOne(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 255; }

}  // namespace zt
