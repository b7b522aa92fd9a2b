// A private X server for a test: Xvfb picks a free display number itself
// (-displayfd) and tells it once it accepts clients. The server ends with
// the object, and so does every program started on it that still runs: a
// test that stops early must not leave one holding the test runner's output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

class XvfbServer {
public:
    // screen is Xvfb's WIDTHxHEIGHTxDEPTH of its one screen.
    explicit XvfbServer(const char* screen = "1280x1024x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait = {fds[0], POLLIN, 0};
        while (poll(&wait, 1, 15000) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XvfbServer() {
        for (pid_t program : programs_) {
            // Only a child not yet waited for is still ours to kill.
            int status;
            if (waitpid(program, &status, WNOHANG) == 0) {
                kill(program, SIGKILL);
                waitpid(program, &status, 0);
            }
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    // Points this process (and the programs it starts) at the server.
    void UseInThisProcess() const {
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    // Starts a program on the server (in directory when one is given) and
    // returns its process id.
    pid_t Start(const std::string& program, const std::string& directory = std::string()) {
        pid_t pid = fork();
        if (pid == 0) {
            if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
            UseInThisProcess();
            execl(program.c_str(), program.c_str(), (char*)nullptr);
            _exit(127);
        }
        if (pid > 0) programs_.push_back(pid);
        return pid;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::vector<pid_t> programs_;
};
