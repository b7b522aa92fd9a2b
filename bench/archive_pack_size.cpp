// The packer's compressed size beside lz4 -9 (LZ4 HC level 9, the same kind
// of codec: byte-oriented LZ77 without entropy coding) and gzip -6 (zlib
// level 6, for reference only), on three inputs: the 16 MiB mixed corpus as
// one member, the project's own sources file by file (sizes summed, as an
// archive holds them) and a 300 KiB slice of this benchmark's own executable
// (machine code). Each runs once; lz4 runs first, and each zvpack run prints
// size_over_lz4.
//
// The format prices a match at 2 bytes plus 1-3 distance bytes, one byte
// more than LZ4 for a match 256 bytes back or more. far_matches counts the
// packer's matches with a 2- or 3-byte distance, and
// compressed_minus_far_matches is what its streams would weigh if each cost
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

typedef std::vector<std::vector<unsigned char>> Members;

Members MakeInput(int input) {
    if (input == MIXED) return {corpus::MakeMixedCorpus()};
    Members members;
    if (input == SOURCES) {
        std::vector<std::string> paths;
        for (const char* folder : {"framework", "platform", "tools", "app", "include"})
            for (const char* suffix : {".cpp", ".h"})
                for (const std::string& path : corpus::FilesBelow(std::string(ZAVIK_SOURCE_DIR) + "/" + folder, suffix))
                    paths.push_back(path);
        for (const std::string& path : paths) {
            std::vector<unsigned char> bytes;
            corpus::AppendFiles({path}, &bytes, size_t(64) << 20);
            if (!bytes.empty()) members.push_back(std::move(bytes));
        }
        return members;
    }
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::vector<unsigned char> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // From a quarter in, where machine code lies rather than headers.
    size_t start = all.size() / 4, take = std::min<size_t>(300 << 10, all.size() - start);
    members.emplace_back(all.begin() + std::ptrdiff_t(start), all.begin() + std::ptrdiff_t(start + take));
    return members;
}

const Members& Input(int input) {
    static Members* inputs[3];
    if (inputs[input] == nullptr) inputs[input] = new Members(MakeInput(input));
    return *inputs[input];
}

size_t InputBytes(int input) {
    size_t total = 0;
    for (const std::vector<unsigned char>& member : Input(input)) total += member.size();
    return total;
}

// lz4 -9's sizes, for the runs that follow it.
size_t lz4Bytes[3];

void Report(benchmark::State& state, size_t compressed) {
    int input = int(state.range(0));
    state.SetLabel(kInputNames[input]);
    state.counters["input_bytes"] = double(InputBytes(input));
    state.counters["compressed_bytes"] = double(compressed);
    state.counters["percent_of_input"] = 100.0 * double(compressed) / double(InputBytes(input));
    if (lz4Bytes[input] != 0) state.counters["size_over_lz4"] = double(compressed) / double(lz4Bytes[input]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(InputBytes(input)));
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

// Each member coded at the level, kept plain when that is no smaller, as the
// archive writer does; the summed sizes and the far matches of the streams kept.
size_t PackMembers(const Members& members, int level, size_t* far) {
    size_t total = 0;
    *far = 0;
    std::vector<unsigned char> out;
    for (const std::vector<unsigned char>& member : members) {
        out.clear();
        BlockEncodeLevel(member.data(), member.size(), level, &out);
        if (out.size() < member.size()) {
            total += out.size();
            *far += FarMatches(out);
        } else {
            total += member.size();
        }
    }
    return total;
}

void BM_ZvpackBlockEncode(benchmark::State& state) {
    size_t size = 0, far = 0;
    for (auto _ : state) size = PackMembers(Input(int(state.range(0))), BLOCK_ENCODE_BEST, &far);
    Report(state, size);
    state.counters["far_matches"] = double(far);
    state.counters["compressed_minus_far_matches"] = double(size - far);
}

void BM_ZvpackBlockEncodeFast(benchmark::State& state) {
    size_t size = 0, far = 0;
    for (auto _ : state) size = PackMembers(Input(int(state.range(0))), BLOCK_ENCODE_FAST, &far);
    Report(state, size);
}

void BM_Lz4HcLevel9(benchmark::State& state) {
    size_t size = 0;
    std::vector<char> out;
    Input(int(state.range(0)));  // made before the clock starts
    for (auto _ : state) {
        size = 0;
        for (const std::vector<unsigned char>& member : Input(int(state.range(0)))) {
            out.resize(size_t(LZ4_compressBound(int(member.size()))));
            int n = LZ4_compress_HC(reinterpret_cast<const char*>(member.data()), out.data(), int(member.size()),
                                    int(out.size()), 9);
            size += std::min(size_t(n), member.size());
        }
    }
    lz4Bytes[state.range(0)] = size;
    Report(state, size);
}

void BM_GzipLevel6(benchmark::State& state) {
    size_t size = 0;
    std::vector<unsigned char> out;
    for (auto _ : state) {
        size = 0;
        for (const std::vector<unsigned char>& member : Input(int(state.range(0)))) {
            out.resize(compressBound(uLong(member.size())));
            uLongf n = uLongf(out.size());
            compress2(out.data(), &n, member.data(), uLong(member.size()), 6);
            size += std::min(size_t(n), member.size());
        }
    }
    Report(state, size);
}

}  // namespace

BENCHMARK(BM_Lz4HcLevel9)->DenseRange(MIXED, EXECUTABLE)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZvpackBlockEncode)->DenseRange(MIXED, EXECUTABLE)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZvpackBlockEncodeFast)->DenseRange(MIXED, EXECUTABLE)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipLevel6)->DenseRange(MIXED, EXECUTABLE)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
