// verify and extract read a member in bounded pieces: a small archive whose
// one member decodes to hundreds of megabytes is read back in the memory of
// one of 16 MiB (the back-reference window and the pieces), not in its size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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

// The peak of a command on a member of about 16 MiB and on a much larger
// one: reading in pieces, the larger costs no more than a few pieces more.
// Compared rather than absolute, so that a sanitizer's own memory does not count.
const long GROWTH_LIMIT_KB = 8 * 1024;

long PeakFor(const std::string& command, uint32_t references, uint32_t* size) {
    Bytes image = RepeatArchive(references, size);
    zt::WriteFileBytes("BIG.ZVA", std::string(image.begin(), image.end()));
    std::filesystem::remove_all("copy");
    Finished run = RunZvpack(command == "verify" ? std::vector<std::string>{"verify", "BIG.ZVA"}
                                                 : std::vector<std::string>{"extract", "BIG.ZVA", "copy"});
    EXPECT_EQ(run.exitCode, 0) << command << " of " << *size << " bytes";
    return run.peakKilobytes;
}

TEST(ZvpackMemory, VerifyReadsAHalfGigabyteMemberInBoundedMemory) {
    zt::ScopedTempDir dir;
    uint32_t small = 0, large = 0;
    long smallPeak = PeakFor("verify", 2048, &small);
    long largePeak = PeakFor("verify", 65536, &large);
    ASSERT_GT(large, 500u << 20);
    EXPECT_LT(largePeak - smallPeak, GROWTH_LIMIT_KB)
        << smallPeak << " KiB for " << small << " bytes, " << largePeak << " KiB for " << large << " bytes";
}

TEST(ZvpackMemory, ExtractWritesALargeMemberInBoundedMemory) {
    zt::ScopedTempDir dir;
    uint32_t small = 0, size = 0;
    long smallPeak = PeakFor("extract", 2048, &small);
    long largePeak = PeakFor("extract", 20000, &size);
    EXPECT_LT(largePeak - smallPeak, GROWTH_LIMIT_KB)
        << smallPeak << " KiB for " << small << " bytes, " << largePeak << " KiB for " << size << " bytes";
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

// A file over 2 GiB is refused from its size, before it is read: a sparse
// file of 3 GiB takes no disk, but read whole it would take 2 GiB of memory.
TEST(ZvpackMemory, CreateRefusesAFileOver2GiBBeforeReadingIt) {
    zt::ScopedTempDir dir;
    std::filesystem::create_directories("game");
    zt::WriteFileBytes("game/huge.bin", "");
    std::filesystem::resize_file("game/huge.bin", 3ull << 30);
    Finished run = RunZvpack({"create", "-j", "1", "game", "GAME.ZVA"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.peakKilobytes, 1024 * 1024) << "KiB";
    EXPECT_FALSE(std::filesystem::exists("GAME.ZVA"));
}

}  // namespace
