/*
 * Records the first SIGTERM or SIGINT in a flag that any thread polls, instead of letting the
 * default action end the process.
 */
#include "platform/os/termination.h"

#include <csignal>

// Written only by the handler; plain data, zero at process start.
static volatile sig_atomic_t g_terminationRequest;

static void NoteRequest(int signal) {
    // Later signals keep the first one's number.
    if (g_terminationRequest == 0) g_terminationRequest = signal;
}

void OsWatchTermination(void) {
    struct sigaction action = {};
    action.sa_handler = NoteRequest;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int OsTerminationRequest(void) { return g_terminationRequest; }

int OsTerminationExitCode(int signal) { return 128 + signal; }
