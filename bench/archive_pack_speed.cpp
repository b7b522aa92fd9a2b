// The packer's speed beside lz4 -9 (LZ4 HC level 9) on five trees: the 16 MiB
// mixed corpus cut into 64 members of 256 KiB, 20 MiB of random bytes in 20
// members, compressed game assets (Ogg, MP3, PNG, JPEG; one member each), a
// text tree (the machine's C headers, file by file, 16 MiB) and binaries (the
// machine's shared libraries, file by file, about 32 MiB). Each tree is
// packed by lz4 -9 member by member, then into a whole archive at the default
// level and at -1 (zvpack create -1). Times are the process's processor time
// on all threads; each zvpack run prints MB_per_s, seconds and lz4_seconds,
// time_over_lz4 (below 1: faster than lz4 -9) and size_over_lz4.
#include <benchmark/benchmark.h>
#include <lz4hc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "block_encoder.h"
#include "compressed_assets.h"
#include "mixed_corpus.h"

namespace {

enum Tree { MIXED = 0, RANDOM = 1, ASSETS = 2, TEXT = 3, BINARIES = 4, TREES = 5 };
const char* const kTreeNames[] = {"mixed corpus", "random bytes", "compressed assets", "text tree", "binaries"};

std::vector<PackEntry> Cut(const std::vector<unsigned char>& all, size_t memberSize) {
    std::vector<PackEntry> tree;
    for (size_t at = 0; at < all.size(); at += memberSize) {
        PackEntry entry{};
        entry.path = "part" + std::to_string(at / memberSize) + ".bin";
        entry.data.assign(all.begin() + std::ptrdiff_t(at),
                          all.begin() + std::ptrdiff_t(std::min(all.size(), at + memberSize)));
        tree.push_back(std::move(entry));
    }
    return tree;
}

// Files read one member each, in the order given, until limit bytes. The
// members are numbered (the machine's names may clash in case or be long).
std::vector<PackEntry> ReadTree(const std::vector<std::string>& paths, size_t limit) {
    std::vector<PackEntry> tree;
    size_t total = 0;
    for (const std::string& path : paths) {
        if (total >= limit) break;
        PackEntry entry{};
        char name[32];
        std::snprintf(name, sizeof name, "file%05zu", tree.size());
        entry.path = name;
        corpus::AppendFiles({path}, &entry.data, size_t(4) << 20);
        total += entry.data.size();
        if (!entry.data.empty()) tree.push_back(std::move(entry));
    }
    return tree;
}

// The shared libraries of the machine, by name, each of them once (the links
// between their names left out) and none over 4 MiB, so that the selection
// is the same on every run of one machine and spans many libraries.
std::vector<std::string> SharedLibraries() {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code code;
    for (fs::directory_iterator it("/usr/lib/x86_64-linux-gnu", code), end; !code && it != end; it.increment(code)) {
        std::error_code status;
        const std::string name = it->path().filename().string();
        if (name.find(".so") != std::string::npos && it->symlink_status(status).type() == fs::file_type::regular &&
            it->file_size(status) <= (size_t(4) << 20))
            paths.push_back(it->path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<PackEntry> MakeTree(int tree) {
    if (tree == TEXT) {
        std::vector<std::string> paths = corpus::FilesBelow("/usr/include", ".h");
        std::sort(paths.begin(), paths.end());
        return ReadTree(paths, size_t(16) << 20);
    }
    if (tree == BINARIES) return ReadTree(SharedLibraries(), size_t(32) << 20);
    if (tree == MIXED) return Cut(corpus::MakeMixedCorpus(), 256 << 10);
    if (tree == RANDOM) {
        std::vector<unsigned char> bytes(20 << 20);
        corpus::Random random{99};
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(random.Next() >> 16);
        return Cut(bytes, 1 << 20);
    }
    std::vector<PackEntry> entries;
    for (std::vector<unsigned char>& file : assets::MakeAssets()) {
        PackEntry entry{};
        entry.path = "asset" + std::to_string(entries.size());
        entry.data = std::move(file);
        entries.push_back(std::move(entry));
    }
    return entries;
}

const std::vector<PackEntry>& Entries(int tree) {
    static std::vector<PackEntry>* trees[TREES];
    if (trees[tree] == nullptr) trees[tree] = new std::vector<PackEntry>(MakeTree(tree));
    return *trees[tree];
}

size_t TreeBytes(int tree) {
    size_t total = 0;
    for (const PackEntry& entry : Entries(tree)) total += entry.data.size();
    return total;
}

double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// lz4 -9's time and size per tree, for the zvpack runs that follow it.
double lz4Seconds[TREES];
size_t lz4Bytes[TREES];

void BM_Lz4HcLevel9(benchmark::State& state) {
    int tree = int(state.range(0));
    std::vector<char> out;
    size_t total = 0;
    double seconds = 0;
    Entries(tree);  // made before the clock starts
    for (auto _ : state) {
        total = 0;
        double start = ProcessSeconds();
        for (const PackEntry& entry : Entries(tree)) {
            out.resize(size_t(LZ4_compressBound(int(entry.data.size()))));
            int n = LZ4_compress_HC(reinterpret_cast<const char*>(entry.data.data()), out.data(),
                                    int(entry.data.size()), int(out.size()), 9);
            // lz4 keeps a block that does not shrink as it is, as the archive does.
            total += std::min(size_t(n), entry.data.size());
        }
        seconds = ProcessSeconds() - start;
    }
    lz4Seconds[tree] = seconds;
    lz4Bytes[tree] = total;
    state.SetLabel(kTreeNames[tree]);
    state.counters["MB_per_s"] = double(TreeBytes(tree)) / 1e6 / seconds;
    state.counters["packed_bytes"] = double(total);
    state.counters["seconds"] = seconds;
}

// range(0): the tree; range(1): the level.
void BM_Zvpack(benchmark::State& state) {
    int tree = int(state.range(0));
    PackOptions options = DefaultPackOptions();
    options.level = int(state.range(1));
    options.threads = 1;
    std::vector<unsigned char> image;
    std::string error;
    double seconds = 0;
    Entries(tree);  // made before the clock starts
    for (auto _ : state) {
        double start = ProcessSeconds();
        if (BuildArchive(Entries(tree), options, &image, &error) != 0) state.SkipWithError(error.c_str());
        seconds = ProcessSeconds() - start;
    }
    state.SetLabel(std::string(kTreeNames[tree]) + (options.level == BLOCK_ENCODE_FAST ? ", -1" : ", default"));
    state.counters["MB_per_s"] = double(TreeBytes(tree)) / 1e6 / seconds;
    state.counters["seconds"] = seconds;
    state.counters["lz4_seconds"] = lz4Seconds[tree];
    state.counters["time_over_lz4"] = seconds / lz4Seconds[tree];
    state.counters["size_over_lz4"] = double(image.size()) / double(lz4Bytes[tree]);
}

void Register() {
    for (int tree : {MIXED, RANDOM, ASSETS, TEXT, BINARIES}) {
        benchmark::RegisterBenchmark("BM_Lz4HcLevel9", BM_Lz4HcLevel9)
            ->Arg(tree)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        for (int level : {BLOCK_ENCODE_BEST, BLOCK_ENCODE_FAST})
            benchmark::RegisterBenchmark("BM_Zvpack", BM_Zvpack)
                ->Args({tree, level})
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
