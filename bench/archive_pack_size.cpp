// The packer's compressed size on the 16 MiB mixed corpus beside lz4 -9
// (LZ4 HC level 9, the same kind of codec: byte-oriented LZ77 without
// entropy coding; the goal is no larger) and gzip -6 (zlib level 6, for
// reference only). Each runs once; the sizes are the counters.
#include <benchmark/benchmark.h>
#include <lz4hc.h>
#include <zlib.h>

#include <vector>

#include "block_encoder.h"
#include "mixed_corpus.h"

namespace {

const std::vector<unsigned char>& Corpus() {
    static std::vector<unsigned char>* corpus = new std::vector<unsigned char>(corpus::MakeMixedCorpus());
    return *corpus;
}

void Report(benchmark::State& state, size_t compressed) {
    state.counters["compressed_bytes"] = double(compressed);
    state.counters["percent_of_input"] = 100.0 * double(compressed) / double(Corpus().size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size()));
}

void BM_ZvpackBlockEncode(benchmark::State& state) {
    const std::vector<unsigned char>& in = Corpus();
    size_t size = 0;
    for (auto _ : state) {
        std::vector<unsigned char> out;
        BlockEncode(in.data(), in.size(), &out);
        size = out.size();
    }
    Report(state, size);
}

void BM_Lz4HcLevel9(benchmark::State& state) {
    const std::vector<unsigned char>& in = Corpus();
    std::vector<char> out(size_t(LZ4_compressBound(int(in.size()))));
    int size = 0;
    for (auto _ : state)
        size = LZ4_compress_HC(reinterpret_cast<const char*>(in.data()), out.data(), int(in.size()), int(out.size()), 9);
    Report(state, size_t(size));
}

void BM_GzipLevel6(benchmark::State& state) {
    const std::vector<unsigned char>& in = Corpus();
    std::vector<unsigned char> out(compressBound(uLong(in.size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = uLongf(out.size());
        compress2(out.data(), &size, in.data(), uLong(in.size()), 6);
    }
    Report(state, size_t(size));
}

}  // namespace

BENCHMARK(BM_ZvpackBlockEncode)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4HcLevel9)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipLevel6)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
