// zvpack create when it cannot finish (a directory in the archive's place,
// a file-size limit, too little memory) or when a file changes under it:
// nothing existing is lost, no temporary file is left, the reason is said,
// no member is a mix of two versions of its file, and a file gone before
// its turn is left out with a warning.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "archive_fixture.h"
#include "member_sums.h"
#include "zvpack_run.h"

namespace archivetest {
namespace {

namespace fs = std::filesystem;

int CountPartFiles() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().find(".part") != std::string::npos) count++;
    return count;
}

void MakeTree(size_t memberSize) {
    fs::create_directories("game");
    Bytes data = Incompressible(memberSize);
    zt::WriteFileBytes("game/big.txt", std::string(data.begin(), data.end()));
    zt::WriteFileBytes("game/small.txt", "small");
}

TEST(ZvpackCreateFailure, ADirectoryInTheArchivesPlaceKeepsItsList) {
    zt::ScopedTempDir dir;
    MakeTree(1000);
    fs::create_directories("OUT.ZVA");
    zt::WriteFileBytes("OUT.ZVA.sums", "the list of something else\n");
    std::string out, err;
    EXPECT_EQ(ZvpackApart("create game OUT.ZVA", &out, &err), 1);
    EXPECT_NE(err.find("OUT.ZVA is a directory"), std::string::npos) << err;
    EXPECT_EQ(zt::ReadFileBytes("OUT.ZVA.sums"), "the list of something else\n");
    EXPECT_TRUE(fs::is_directory("OUT.ZVA"));
    EXPECT_EQ(CountPartFiles(), 0);
}

// Runs zvpack create in a child under a resource limit; the exit status as
// waitpid gives it, standard error in err.
int CreateUnderLimit(int resource, rlim_t limit, std::string* err) {
    pid_t child = fork();
    if (child == 0) {
        int fd = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        struct rlimit bound = {limit, limit};
        setrlimit(resource, &bound);
        std::string zvpack = zt::BuildDir() + "/tools/zvpack/zvpack";
        execl(zvpack.c_str(), "zvpack", "create", "-j", "2", "game", "OUT.ZVA", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    *err = zt::ReadFileBytes("err.txt");
    return status;
}

// The old archive and list stay as they were when the new ones cannot be made.
struct OldArchive {
    std::string archive, sums;
    OldArchive() {
        fs::create_directories("old");
        zt::WriteFileBytes("old/a.txt", "the old archive's only file");
        EXPECT_EQ(Zvpack("create old OUT.ZVA"), 0);
        archive = zt::ReadFileBytes("OUT.ZVA");
        sums = zt::ReadFileBytes("OUT.ZVA.sums");
    }
    void ExpectUnchanged() const {
        EXPECT_TRUE(zt::ReadFileBytes("OUT.ZVA") == archive);
        EXPECT_EQ(zt::ReadFileBytes("OUT.ZVA.sums"), sums);
    }
};

TEST(ZvpackCreateFailure, AFileSizeLimitIsReportedAndCleanedUp) {
    zt::ScopedTempDir dir;
    MakeTree(3000000);
    OldArchive old;
    std::string err;
    int status = CreateUnderLimit(RLIMIT_FSIZE, 20000, &err);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
    EXPECT_EQ(CountPartFiles(), 0);
    old.ExpectUnchanged();
}

TEST(ZvpackCreateFailure, AMemoryFailureIsReportedAndCleanedUp) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit lets through";
#endif
    zt::ScopedTempDir dir;
    // Coding a member this large takes several times its size; the limit
    // leaves room to start and to read it, not to code it.
    MakeTree(48u << 20);
    OldArchive old;
    std::string err;
    int status = CreateUnderLimit(RLIMIT_AS, rlim_t(96) << 20, &err);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err.find("out of memory"), std::string::npos) << err;
    EXPECT_EQ(err.find("terminate"), std::string::npos) << err;
    EXPECT_EQ(CountPartFiles(), 0);
    old.ExpectUnchanged();
}

// A writer keeps rewriting the file, each time with a new modification time,
// while the archive is made: the file is refused rather than packed as a mix.
TEST(ZvpackCreateFailure, AFileThatChangesWhileReadIsRefused) {
    zt::ScopedTempDir dir;
    // Large enough that reading it takes many time slices of the writer.
    const size_t size = 32u << 20;
    zt::WriteFileBytes("moving.bin", std::string(size, 'a'));
    int fd = open("moving.bin", O_WRONLY);
    ASSERT_GE(fd, 0);
    std::atomic<bool> stop{false};
    std::atomic<long> versions{0};
    std::thread writer([&] {
        for (long version = 1; !stop; version++) {
            versions = version;
            char byte = char('a' + version % 26);
            pwrite(fd, &byte, 1, off_t((size_t(version) * 4099) % size));
            struct timespec times[2] = {{version, 0}, {version, 0}};
            futimens(fd, times);
        }
    });
    while (versions < 2) std::this_thread::yield();
    PackEntry entry = File("moving.bin", {});
    entry.source = "moving.bin";
    PackOptions options = DefaultPackOptions();
    options.compress = 0;
    std::vector<unsigned char> image;
    std::string error;
    int result = BuildArchive({entry}, options, &image, &error);
    stop = true;
    writer.join();
    close(fd);
    EXPECT_EQ(result, -1);
    EXPECT_NE(error.find("changed while it was read"), std::string::npos) << error;
    EXPECT_NE(error.find("moving.bin"), std::string::npos) << error;
}

// Files removed after the tree was walked, before they were read (one
// alone in its directory, one among others, and one first of all): the
// archive is still made, without them, each named in a warning; the archive
// is sound, and verify agrees with its list and with the tree as it now is.
TEST(ZvpackCreateFailure, FilesGoneBeforeTheirTurnAreSkipped) {
    zt::ScopedTempDir dir;
    fs::create_directories("game/sub");
    fs::create_directories("game/lone");
    const Bytes kept = Compressible(300000);
    zt::WriteFileBytes("game/sub/kept.txt", std::string(kept.begin(), kept.end()));
    zt::WriteFileBytes("game/z.txt", "last");
    std::vector<PackEntry> entries;
    for (const char* path : {"a.txt", "lone/gone.txt", "sub/gone.txt", "sub/kept.txt", "z.txt"}) {
        entries.push_back(File(path, {}));
        entries.back().source = std::string("game/") + path;
    }
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        PackOptions options = DefaultPackOptions();
        options.threads = threads;
        int fd = open("out.zva", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        auto sink = [fd](uint64_t offset, const unsigned char* bytes, size_t count, std::string*) {
            return pwrite(fd, bytes, count, off_t(offset)) == ssize_t(count) ? 0 : -1;
        };
        std::vector<MemberSum> sums;
        std::vector<std::string> warned;
        std::string error;
        int result = WriteArchive(entries, options, sink, &error, &sums,
                                  [&](const std::string& path, const std::string&) { warned.push_back(path); });
        close(fd);
        ASSERT_EQ(result, 0) << error;
        EXPECT_EQ(warned, (std::vector<std::string>{"a.txt", "lone/gone.txt", "sub/gone.txt"}));
        ASSERT_EQ(sums.size(), 2u);
        zt::WriteFileBytes(SumsPathFor("out.zva"), FormatSums(sums));
        std::string listing;
        EXPECT_EQ(Zvpack("list out.zva", &listing), 0) << listing;
        EXPECT_EQ(listing.find("gone"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("a.txt"), std::string::npos) << listing;
        EXPECT_NE(listing.find("sub/kept.txt"), std::string::npos) << listing;
        std::string out;
        EXPECT_EQ(Zvpack("verify out.zva game", &out), 0) << out;
        fs::remove_all("back");
        EXPECT_EQ(Zvpack("extract out.zva back", &out), 0) << out;
        EXPECT_EQ(zt::ReadFileBytes("back/sub/kept.txt"), std::string(kept.begin(), kept.end()));
        EXPECT_EQ(zt::ReadFileBytes("back/z.txt"), "last");
        EXPECT_FALSE(fs::exists("back/a.txt"));
    }
}

}  // namespace
}  // namespace archivetest
