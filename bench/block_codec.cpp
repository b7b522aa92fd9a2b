// BlockDecode throughput on the 16 MiB mixed corpus, beside memcpy of the
// decoded size (the goal is at least a quarter of its speed) and zlib's
// inflate of the same corpus (for reference).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "block_encoder.h"
#include "framework/file/block_codec.h"
#include "mixed_corpus.h"

namespace {

struct Streams {
    std::vector<unsigned char> corpus;
    std::vector<unsigned char> block;
    std::vector<unsigned char> deflated;
};

const Streams& Prepared() {
    static Streams* streams = [] {
        Streams* s = new Streams;
        s->corpus = corpus::MakeMixedCorpus();
        BlockEncode(s->corpus.data(), s->corpus.size(), &s->block);
        uLongf size = compressBound(uLong(s->corpus.size()));
        s->deflated.resize(size);
        compress2(s->deflated.data(), &size, s->corpus.data(), uLong(s->corpus.size()), 6);
        s->deflated.resize(size);
        return s;
    }();
    return *streams;
}

void BM_BlockDecode(benchmark::State& state) {
    const Streams& s = Prepared();
    std::vector<unsigned char> out(s.corpus.size());
    for (auto _ : state) {
        int size = BlockDecode(s.block.data(), out.data());
        benchmark::DoNotOptimize(size);
        benchmark::ClobberMemory();
    }
    if (out != s.corpus) state.SkipWithError("decoded bytes differ from the corpus");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.corpus.size()));
    state.counters["stream_bytes"] = double(s.block.size());
}

void BM_MemcpyDecodedSize(benchmark::State& state) {
    const Streams& s = Prepared();
    std::vector<unsigned char> out(s.corpus.size());
    for (auto _ : state) {
        std::memcpy(out.data(), s.corpus.data(), s.corpus.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.corpus.size()));
}

void BM_ZlibInflate(benchmark::State& state) {
    const Streams& s = Prepared();
    std::vector<unsigned char> out(s.corpus.size());
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, s.deflated.data(), uLong(s.deflated.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.corpus.size()));
}

}  // namespace

BENCHMARK(BM_BlockDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyDecodedSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
