// verify and extract read a member in bounded pieces: a small archive whose
// one member decodes to hundreds of megabytes is read back in a few tens of
// megabytes (the back-reference window and the pieces), not in its size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "raw_archive.h"
#include "test_support.h"

namespace {

using namespace rawarchive;

// One compressed member "big.bin": the byte 'z', then back-references of
// 8195 bytes from one byte back (escape 0x00, code byte 0xFD for length field
// 8191 with its extension byte 0xFF, distance field 0): four stream bytes for
// each 8195 bytes of the member.
Bytes RepeatArchive(uint32_t references, uint32_t* decodedSize) {
    std::string tokens = "z";
    for (uint32_t i = 0; i < references; i++) tokens += std::string("\x00\xFD\xFF\x00", 4);
    *decodedSize = 1 + references * 8195u;
    std::string stream;
    for (uint32_t v : {*decodedSize, uint32_t(tokens.size() + 9)})
        for (int k = 0; k < 4; k++) stream += char(v >> (8 * k));
    stream += '\0';
    stream += tokens;

    RawArchive raw;
    AsciiSearchName name = SearchNameOf("big.bin");
    const size_t table = 24, records = raw.Name(table, name.units, name.parity, name.form, "big.bin") - table;
    const size_t directories = records + 44, tableSize = directories + 16;
    raw.Record(table + records, 0, ATTRIBUTE_FILE, 0, *decodedSize, uint32_t(stream.size()));
    raw.Directory(table + directories, 0, NONE, 1, 0);
    raw.Header(3, uint32_t(tableSize), uint32_t(table + tableSize), uint32_t(table), uint32_t(records),
               uint32_t(directories));
    raw.PutBytes(table + tableSize, stream);
    return raw.Scrambled();
}

struct Finished {
    int exitCode;
    long peakKilobytes;
};

Finished RunZvpack(const std::vector<std::string>& arguments) {
    pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        std::string zvpack = zt::BuildDir() + "/tools/zvpack/zvpack";
        argv.push_back(zvpack.data());
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(zvpack.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(child, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

const long PEAK_LIMIT_KB = 96 * 1024;

TEST(ZvpackMemory, VerifyReadsAHalfGigabyteMemberInBoundedMemory) {
    zt::ScopedTempDir dir;
    uint32_t size = 0;
    Bytes image = RepeatArchive(65536, &size);
    zt::WriteFileBytes("BIG.ZVA", std::string(image.begin(), image.end()));
    ASSERT_GT(size, 500u << 20);
    Finished run = RunZvpack({"verify", "BIG.ZVA"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.peakKilobytes, PEAK_LIMIT_KB) << "for a member of " << size << " bytes";
}

TEST(ZvpackMemory, ExtractWritesALargeMemberInBoundedMemory) {
    zt::ScopedTempDir dir;
    uint32_t size = 0;
    Bytes image = RepeatArchive(20000, &size);
    zt::WriteFileBytes("BIG.ZVA", std::string(image.begin(), image.end()));
    Finished run = RunZvpack({"extract", "BIG.ZVA", "copy"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.peakKilobytes, PEAK_LIMIT_KB) << "for a member of " << size << " bytes";
    FILE* file = std::fopen("copy/big.bin", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<char> piece(1 << 20);
    size_t total = 0, other = 0, got;
    while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
        for (size_t i = 0; i < got; i++) other += piece[i] != 'z';
        total += got;
    }
    std::fclose(file);
    EXPECT_EQ(total, size);
    EXPECT_EQ(other, 0u);
}

}  // namespace
