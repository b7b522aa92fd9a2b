// Unscrambling archive bytes in place, beside memcpy of the same size (the
// goal is at least half its speed).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/file/archive_key.h"

namespace {

const size_t SIZE = 16u << 20;

void BM_ScrambleArchiveBytes(benchmark::State& state) {
    std::vector<unsigned char> bytes(SIZE, 0x5A);
    ArchiveKey key;
    MakeArchiveKey(&key, nullptr);
    // An odd file offset, as for a member in the middle of an archive.
    const uint32_t offset = uint32_t(state.range(0));
    for (auto _ : state) {
        ScrambleArchiveBytes(bytes.data(), int(bytes.size()), offset, &key);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SIZE));
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<unsigned char> from(SIZE, 0x5A), to(SIZE);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), SIZE);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SIZE));
}

}  // namespace

BENCHMARK(BM_ScrambleArchiveBytes)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
