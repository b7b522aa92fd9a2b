// Start-up time of the windowed sound test's InitLibrary, measured from the
// start of a fresh process (just before fork) to the end of InitLibrary in
// it. The counters split off the fixed waits of start-up: the processor
// speed measurement (about 100 ms), the timer precision probe (up to a
// second; it ends after 60 changes of the finer counter) and the 200 ms
// settle of the new window. The display is the offscreen one unless
// SDL_VIDEODRIVER says otherwise.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "zavik/zavik.h"

namespace {

const int kSettleMs = 200;

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// In the child: start, report the time the start-up ended, end.
int ChildMain(int reportFd) {
    ChangeWindowMode(1);
    if (InitLibrary() != 0) return 1;
    double ended = NowMs();
    if (write(reportFd, &ended, sizeof ended) != (ssize_t)sizeof ended) return 1;
    EndLibrary();
    return 0;
}

// The log's time prefix (milliseconds since the log opened) of the first line
// that contains text; -1 if none.
int LogTimeOf(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(text) != std::string::npos) return std::atoi(line.c_str());
    }
    return -1;
}

void BM_StartupToEndOfInitLibrary(benchmark::State& state) {
    if (getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        state.SkipWithError("cannot find the program");
        return;
    }
    self[length] = '\0';
    std::string directory = std::filesystem::temp_directory_path() / ("zavik-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::string log = directory + "/Log.txt";

    double total = 0, processor = 0, probe = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        double started = NowMs();
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            if (chdir(directory.c_str()) != 0) _exit(126);
            std::string fd = std::to_string(fds[1]);
            execl(self, self, "--startup-child", fd.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        double ended = 0;
        bool reported = read(fds[0], &ended, sizeof ended) == (ssize_t)sizeof ended;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!reported) {
            state.SkipWithError("the start-up failed");
            break;
        }
        double ms = ended - started;
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        // Processor speed: from the OS line to the speed line; probe: from
        // its first line to its result line.
        processor += LogTimeOf(log, "ＣＰＵ動作速度") - LogTimeOf(log, "ＯＳ  ");
        probe += LogTimeOf(log, "精度結果") - LogTimeOf(log, "タイマーの精度を検査します");
    }
    std::filesystem::remove_all(directory);
    double runs = double(state.iterations());
    if (runs == 0) return;
    double fixed = (processor + probe) / runs + kSettleMs;
    state.counters["total_ms"] = total / runs;
    state.counters["processor_measure_ms"] = processor / runs;
    state.counters["timer_probe_ms"] = probe / runs;
    state.counters["window_settle_ms"] = kSettleMs;
    state.counters["fixed_waits_percent"] = 100.0 * fixed / (total / runs);
}
BENCHMARK(BM_StartupToEndOfInitLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--startup-child") return ChildMain(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
