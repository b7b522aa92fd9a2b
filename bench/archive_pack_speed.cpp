// The packer's speed on a tree: the 16 MiB mixed corpus cut into 64 members
// of 256 KiB, packed into a whole archive at the best and at the fast level,
// on one thread and on every processor, beside lz4 -9 (LZ4 HC level 9) on the
// same members one after the other. Speeds are MB/s of input; the sizes are
// the counters, with the store-only archive's size for comparison.
#include <benchmark/benchmark.h>
#include <lz4hc.h>

#include <string>
#include <thread>
#include <vector>

#include "archive_writer.h"
#include "block_encoder.h"
#include "mixed_corpus.h"

namespace {

const size_t MEMBER_SIZE = 256 << 10;

const std::vector<PackEntry>& Tree() {
    static std::vector<PackEntry>* tree = nullptr;
    if (tree == nullptr) {
        std::vector<unsigned char> all = corpus::MakeMixedCorpus();
        tree = new std::vector<PackEntry>();
        for (size_t at = 0; at < all.size(); at += MEMBER_SIZE) {
            PackEntry entry{};
            entry.path = "part" + std::to_string(at / MEMBER_SIZE) + ".bin";
            entry.data.assign(all.begin() + std::ptrdiff_t(at),
                              all.begin() + std::ptrdiff_t(std::min(all.size(), at + MEMBER_SIZE)));
            tree->push_back(std::move(entry));
        }
    }
    return *tree;
}

size_t TreeBytes() {
    size_t total = 0;
    for (const PackEntry& entry : Tree()) total += entry.data.size();
    return total;
}

// range(0): 1 store, 2 fast level, 3 best level; range(1): threads (0 = all).
void BM_PackArchive(benchmark::State& state) {
    PackOptions options = DefaultPackOptions();
    options.compress = state.range(0) != 1;
    options.level = state.range(0) == 2 ? BLOCK_ENCODE_FAST : BLOCK_ENCODE_BEST;
    options.threads = int(state.range(1));
    std::vector<unsigned char> image;
    std::string error;
    for (auto _ : state) {
        image.clear();
        BuildArchive(Tree(), options, &image, &error);
    }
    state.SetLabel(std::string(state.range(0) == 1 ? "store" : state.range(0) == 2 ? "fast" : "best") + ", " +
                   (options.threads == 0 ? std::to_string(std::thread::hardware_concurrency()) + " threads (all)"
                                         : std::to_string(options.threads) + " thread"));
    state.counters["archive_bytes"] = double(image.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TreeBytes()));
}

void BM_Lz4HcLevel9Members(benchmark::State& state) {
    std::vector<char> out(static_cast<size_t>(LZ4_compressBound(int(MEMBER_SIZE))));
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const PackEntry& entry : Tree())
            total += size_t(LZ4_compress_HC(reinterpret_cast<const char*>(entry.data.data()), out.data(),
                                            int(entry.data.size()), int(out.size()), 9));
    }
    state.counters["archive_bytes"] = double(total);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TreeBytes()));
}

}  // namespace

BENCHMARK(BM_PackArchive)
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Args({3, 1})
    ->Args({3, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Lz4HcLevel9Members)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
