// zvpack's peak memory on a large tree. BM_ZvpackTreeMemory generates a tree
// in /tmp (ZAVIK_BENCH_TREE_MB MiB, 1024 by default: members of 1 to 16 MiB,
// half text, half random), runs zvpack create and extract on it as child
// processes and reports each one's peak memory (max RSS) beside the tree's
// size and its largest member; the tree is removed afterwards. (Speed on
// random bytes and compressed assets is in archive_pack_speed.)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


namespace {

std::vector<unsigned char> Random(size_t n, uint32_t seed) {
    std::vector<unsigned char> b(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<unsigned char>(seed >> 24);
    }
    return b;
}

std::vector<unsigned char> Text(size_t n, uint32_t seed) {
    std::vector<unsigned char> b;
    while (b.size() < n) {
        seed = seed * 1664525u + 1013904223u;
        std::string line = "entry " + std::to_string(seed % 9973) + " of the generated tree, line " +
                           std::to_string(b.size() % 4099) + "\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    b.resize(n);
    return b;
}

// Peak memory in KiB of one run of zvpack with these arguments, or -1.
long ZvpackPeakKiB(const std::vector<std::string>& arguments) {
    pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>("zvpack")};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(ZAVIK_ZVPACK, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_ZvpackTreeMemory(benchmark::State& state) {
    namespace fs = std::filesystem;
    const char* megabytes = std::getenv("ZAVIK_BENCH_TREE_MB");
    const size_t total = size_t(megabytes ? std::atol(megabytes) : 1024) << 20;
    const std::string root = "/tmp/zavik_bench_tree." + std::to_string(getpid());
    fs::create_directories(root + "/tree/sub");
    size_t written = 0, largest = 0;
    for (uint32_t i = 0; written < total; i++) {
        size_t size = std::min(total - written, size_t(1 + i % 16) << 20);
        std::vector<unsigned char> data = i % 2 ? Random(size, i) : Text(size, i);
        std::ofstream(root + "/tree/" + (i % 3 ? "sub/" : "") + "m" + std::to_string(i), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(size));
        written += size;
        largest = std::max(largest, size);
    }
    long create = 0, extract = 0;
    for (auto _ : state) {
        create = ZvpackPeakKiB({"create", root + "/tree", root + "/T.ZVA"});
        extract = ZvpackPeakKiB({"extract", root + "/T.ZVA", root + "/copy"});
    }
    fs::remove_all(root);
    if (create < 0 || extract < 0) state.SkipWithError("zvpack failed");
    state.counters["tree_MiB"] = double(total >> 20);
    state.counters["largest_member_MiB"] = double(largest >> 20);
    state.counters["create_peak_MiB"] = double(create) / 1024;
    state.counters["extract_peak_MiB"] = double(extract) / 1024;
}

}  // namespace

BENCHMARK(BM_ZvpackTreeMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
