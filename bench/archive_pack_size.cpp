// The packer's compressed size beside lz4 -9 (LZ4 HC level 9, the same kind
// of codec: byte-oriented LZ77 without entropy coding; the goal is no larger)
// and gzip -6 (zlib level 6, for reference only), on three inputs: the 16 MiB
// mixed corpus, the project's own sources (text) and a 300 KiB slice of this
// benchmark's own executable (machine code). Each runs once; the sizes are
// the counters.
//
// The format prices a match at 2 bytes plus 1-3 distance bytes, one byte
// more than LZ4 for a match 256 bytes back or more. far_matches counts the
// packer's matches with a 2- or 3-byte distance, and
// compressed_minus_far_matches is what its stream would weigh if each cost
// that byte less: the bound the format sets against LZ4 with the same parse.
#include <benchmark/benchmark.h>
#include <lz4hc.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "block_encoder.h"
#include "mixed_corpus.h"

namespace {

enum Input { MIXED = 0, SOURCES = 1, EXECUTABLE = 2 };
const char* const kInputNames[] = {"mixed corpus", "project sources", "executable slice"};

std::vector<unsigned char> MakeInput(int input) {
    if (input == MIXED) return corpus::MakeMixedCorpus();
    std::vector<unsigned char> bytes;
    if (input == SOURCES) {
        for (const char* folder : {"framework", "platform", "tools", "app", "include"})
            for (const char* suffix : {".cpp", ".h"})
                corpus::AppendFiles(corpus::FilesBelow(std::string(ZAVIK_SOURCE_DIR) + "/" + folder, suffix), &bytes,
                                    size_t(64) << 20);
        return bytes;
    }
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::vector<unsigned char> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // From a quarter in, where machine code lies rather than headers.
    size_t start = all.size() / 4, take = std::min<size_t>(300 << 10, all.size() - start);
    return std::vector<unsigned char>(all.begin() + std::ptrdiff_t(start), all.begin() + std::ptrdiff_t(start + take));
}

const std::vector<unsigned char>& Input(int input) {
    static std::vector<unsigned char>* inputs[3];
    if (inputs[input] == nullptr) inputs[input] = new std::vector<unsigned char>(MakeInput(input));
    return *inputs[input];
}

void Report(benchmark::State& state, size_t compressed) {
    const std::vector<unsigned char>& in = Input(int(state.range(0)));
    state.SetLabel(kInputNames[state.range(0)]);
    state.counters["input_bytes"] = double(in.size());
    state.counters["compressed_bytes"] = double(compressed);
    state.counters["percent_of_input"] = 100.0 * double(compressed) / double(in.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

// Matches of a stream whose distance field takes 2 or 3 bytes.
size_t FarMatches(const std::vector<unsigned char>& stream) {
    const unsigned char escape = stream[8];
    size_t count = 0;
    for (size_t i = 9; i < stream.size();) {
        if (stream[i] != escape) {
            i++;
            continue;
        }
        unsigned char c = stream[i + 1];
        if (c == escape) {
            i += 2;
            continue;
        }
        unsigned code = c > escape ? c - 1u : c;
        unsigned distanceBytes = (code & 3) + 1;
        if (distanceBytes >= 2) count++;
        i += 2 + ((code >> 2) & 1) + distanceBytes;
    }
    return count;
}

void BM_ZvpackBlockEncode(benchmark::State& state) {
    const std::vector<unsigned char>& in = Input(int(state.range(0)));
    std::vector<unsigned char> out;
    for (auto _ : state) {
        out.clear();
        BlockEncode(in.data(), in.size(), &out);
    }
    Report(state, out.size());
    size_t far = FarMatches(out);
    state.counters["far_matches"] = double(far);
    state.counters["compressed_minus_far_matches"] = double(out.size() - far);
}

void BM_ZvpackBlockEncodeFast(benchmark::State& state) {
    const std::vector<unsigned char>& in = Input(int(state.range(0)));
    std::vector<unsigned char> out;
    for (auto _ : state) {
        out.clear();
        BlockEncodeLevel(in.data(), in.size(), BLOCK_ENCODE_FAST, &out);
    }
    Report(state, out.size());
}

void BM_Lz4HcLevel9(benchmark::State& state) {
    const std::vector<unsigned char>& in = Input(int(state.range(0)));
    std::vector<char> out(size_t(LZ4_compressBound(int(in.size()))));
    int size = 0;
    for (auto _ : state)
        size = LZ4_compress_HC(reinterpret_cast<const char*>(in.data()), out.data(), int(in.size()), int(out.size()), 9);
    Report(state, size_t(size));
}

void BM_GzipLevel6(benchmark::State& state) {
    const std::vector<unsigned char>& in = Input(int(state.range(0)));
    std::vector<unsigned char> out(compressBound(uLong(in.size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = uLongf(out.size());
        compress2(out.data(), &size, in.data(), uLong(in.size()), 6);
    }
    Report(state, size_t(size));
}

}  // namespace

BENCHMARK(BM_ZvpackBlockEncode)->DenseRange(MIXED, EXECUTABLE)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZvpackBlockEncodeFast)->DenseRange(MIXED, EXECUTABLE)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4HcLevel9)->DenseRange(MIXED, EXECUTABLE)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipLevel6)->DenseRange(MIXED, EXECUTABLE)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
