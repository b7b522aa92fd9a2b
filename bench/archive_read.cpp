// Reading 1,000 members of 4 KiB from one archive through FileOpen, FileRead
// and FileClose, against the same 1,000 files read the same way from the disk.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive_writer.h"
#include "framework/file/file_access.h"

namespace {

// Builds two fixtures in a fresh directory under /tmp, 1,000 plain files of noise and one archive
// packing the same bytes, then times reading every file through FileOpen, FileRead and FileClose
// from each side. MakeFixtures has to run before any benchmark, since it switches the working
// directory to that root and ReadAll's paths are relative to it. RatioReporter keeps each run's
// adjusted real time and, once every run is done, prints the archive time over the plain time.
const int kFiles = 1000;
const int kFileSize = 4096;

std::string g_Root;

// Bytes that do not compress, so members are stored plain and read from the
// archive file like the plain files are read from theirs.
std::vector<unsigned char> NoiseBytes(uint32_t seed) {
    std::vector<unsigned char> bytes(kFileSize);
    // The multiply and the +1 keep seed 0 from starting xorshift at zero, a state it never leaves:
    // 0 * 2654435761 + 1 gives 1.
    uint32_t x = seed * 2654435761u + 1;
    for (unsigned char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<unsigned char>(x);
    }
    return bytes;
}

std::string Name(int i) {
    char name[32];
    // Four digits give f0000.bin to f0999.bin, the same names on the disk and in the archive.
    std::snprintf(name, sizeof name, "f%04d.bin", i);
    return name;
}

// plain/fNNNN.bin on the disk; packed.ZVA stands for the directory packed/.
bool MakeFixtures() {
    char pattern[] = "/tmp/zavik-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    g_Root = pattern;
    std::filesystem::create_directory(g_Root + "/plain");
    std::vector<PackEntry> entries;
    for (int i = 0; i < kFiles; ++i) {
        PackEntry entry{};
        entry.path = Name(i);
        entry.data = NoiseBytes(static_cast<uint32_t>(i));
        std::ofstream(g_Root + "/plain/" + entry.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(entry.data.data()), kFileSize);
        entries.push_back(entry);
    }
    std::vector<unsigned char> image;
    std::string error;
    if (BuildArchive(entries, DefaultPackOptions(), &image, &error) != 0) {
        std::fprintf(stderr, "archive: %s\n", error.c_str());
        return false;
    }
    std::ofstream(g_Root + "/packed.ZVA", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Without this the relative "plain/..." and "packed/..." paths would not resolve against the
    // fixtures.
    return chdir(g_Root.c_str()) == 0;
}

void ReadAll(benchmark::State& state, const char* directory) {
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) paths.push_back(std::string(directory) + "/" + Name(i));
    std::vector<char> buffer(kFileSize);
    for (auto _ : state) {
        for (const std::string& path : paths) {
            // A handle of 0 or a short read ends the whole run, not just this file.
            int handle = FileOpen(path.c_str(), FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
            if (handle == 0 || FileRead(buffer.data(), 1, kFileSize, handle) != kFileSize) {
                state.SkipWithError("read failed");
                return;
            }
            FileClose(handle);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    // Per iteration: 1,000 items and 1,000 × 4,096 = 4,096,000 bytes.
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
}

void BM_ArchiveMembers(benchmark::State& state) { ReadAll(state, "packed"); }
void BM_PlainFiles(benchmark::State& state) { ReadAll(state, "plain"); }

BENCHMARK(BM_ArchiveMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFiles)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Keyed by name, so a later run of the same benchmark overwrites the earlier time.
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void PrintRatio() const {
        auto archive = times_.find("BM_ArchiveMembers");
        auto plain = times_.find("BM_PlainFiles");
        // No ratio is printed when either benchmark did not run, for example when a filter left it
        // out, or when the plain time is not positive.
        if (archive == times_.end() || plain == times_.end() || plain->second <= 0) return;
        std::printf("\n1,000 x 4 KiB: archive members / plain files = %.2fx (goal: at most 1.00x)\n",
                    archive->second / plain->second);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!MakeFixtures()) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    CloseUnusedArchives();
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing.
    std::filesystem::remove_all(g_Root, ec);
    return 0;
}
