// Walking an archive whose one directory holds many small files, the way
// zvpack list (records only) and verify (every member opened and read) walk
// it. The processor time per member should not grow with the count: a walk
// that looks each member up by its path again grows with it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive_walk.h"
#include "archive_writer.h"

namespace {

// An archive of count 4-byte files in one directory, written to a file.
std::string MakeArchive(int count) {
    std::vector<PackEntry> entries;
    entries.reserve(size_t(count) + 1);
    PackEntry directory{"many", 1, {}, 0, 0, 0};
    entries.push_back(directory);
    for (int i = 0; i < count; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "many/file%06d.txt", i);
        entries.push_back(PackEntry{name, 0, {'d', 'a', 't', 'a'}, 0, 0, 0});
    }
    PackOptions options = DefaultPackOptions();
    options.compress = 0;
    std::vector<unsigned char> image;
    std::string error;
    if (BuildArchive(entries, options, &image, &error) != 0) return std::string();
    std::string path = "/tmp/zavik_bench_walk_" + std::to_string(getpid()) + "_" + std::to_string(count) + ".zva";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return out ? path : std::string();
}

void Walk(benchmark::State& state, bool readMembers) {
    const int count = int(state.range(0));
    std::string path = MakeArchive(count);
    if (path.empty()) {
        state.SkipWithError("the archive could not be built");
        return;
    }
    for (auto _ : state) {
        int members = 0;
        int result = WalkArchive(path.c_str(), [&](Archive* archive, const WalkedMember& member) {
            members++;
            if (!readMembers || member.directory) return 0;
            return ReadWalkedMember(archive, member, [](const unsigned char*, size_t) { return 0; });
        });
        if (result != 0 || members != count + 1) {
            state.SkipWithError("the walk did not see every member");
            break;
        }
    }
    unlink(path.c_str());
    // Members per second of processor time: the same for both counts when the walk is linear.
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// zvpack list: records and names only.
void BM_WalkRecords(benchmark::State& state) { Walk(state, false); }
// zvpack verify: every member opened and read as well.
void BM_WalkAndReadMembers(benchmark::State& state) { Walk(state, true); }

BENCHMARK(BM_WalkRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkAndReadMembers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
