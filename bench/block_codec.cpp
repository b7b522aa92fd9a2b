// BlockDecode throughput on the 16 MiB mixed corpus, beside memcpy of the
// decoded size (the goal is at least a quarter of its speed) and zlib's
// inflate of the same corpus (for reference). Every figure is in decoded
// bytes per second, and every buffer is written once before timing starts.
// BM_DecodeAgainstMemcpy times the two in alternation, each warmed by an
// untimed run just before, so that their ratio is taken under the same load
// on a shared machine.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <time.h>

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
    state.SetLabel("BlockDecode of the stream into a buffer of the decoded size");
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
    state.SetLabel("memcpy of the decoded size into a buffer of that size");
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
    state.SetLabel("zlib inflate (level 6) of the same corpus");
}

// (<chrono> does not compile with the Shift-JIS execution character set.)
double SecondsOf(void (*run)(const Streams&, unsigned char*), const Streams& s, unsigned char* out) {
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    run(s, out);
    clock_gettime(CLOCK_MONOTONIC, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
}

void Decode(const Streams& s, unsigned char* out) {
    benchmark::DoNotOptimize(BlockDecode(s.block.data(), out));
    benchmark::ClobberMemory();
}

void Copy(const Streams& s, unsigned char* out) {
    std::memcpy(out, s.corpus.data(), s.corpus.size());
    benchmark::ClobberMemory();
}

// The reported time is the decode's; decode_vs_memcpy is memcpy's time over
// the decode's for the same bytes (the goal is at least 0.25).
void BM_DecodeAgainstMemcpy(benchmark::State& state) {
    const Streams& s = Prepared();
    std::vector<unsigned char> out(s.corpus.size());
    double decodeSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        Decode(s, out.data());
        double decode = SecondsOf(Decode, s, out.data());
        Copy(s, out.data());
        double copy = SecondsOf(Copy, s, out.data());
        state.SetIterationTime(decode);
        decodeSeconds += decode;
        copySeconds += copy;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.corpus.size()));
    state.counters["decode_vs_memcpy"] = decodeSeconds > 0 ? copySeconds / decodeSeconds : 0;
    state.counters["memcpy_bytes_per_second"] =
        copySeconds > 0 ? double(state.iterations()) * double(s.corpus.size()) / copySeconds : 0;
    state.SetLabel("BlockDecode, with memcpy timed in alternation");
}

}  // namespace

BENCHMARK(BM_BlockDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyDecodedSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAgainstMemcpy)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
