// Members opened streamed (as music is): decoded as they are read, holding
// only as much of the member as its farthest back-reference needs, and
// giving at every position what the whole decode gives.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive_fixture.h"
#include "framework/core/system_state.h"

namespace archivetest {
namespace {

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct StreamedMember {
    const char* name;
    Bytes data;
    size_t mostHeld;  // the most the open may take
};

// near.bin repeats within a few hundred bytes; far.bin repeats a block 1 MiB
// and more back. Both are much larger than the window their references need.
std::vector<StreamedMember> Members() {
    // The generator starts alike for every length: the block is the first
    // 200,000 bytes of the longer run, which goes on without repeating it.
    Bytes longer = Incompressible(1400000);
    Bytes block(longer.begin(), longer.begin() + 200000), other(longer.begin() + 200000, longer.end());
    return {
        {"near.bin", Compressible(3000000), 256u << 10},
        {"far.bin", Concat({block, other, block, Compressible(300000)}), 1700000},
    };
}

class ArchiveStream : public ::testing::TestWithParam<int> {};

TEST_P(ArchiveStream, ReadsWhatTheWholeDecodeGivesAtEveryPosition) {
    zt::ScopedTempDir dir;
    std::vector<StreamedMember> members = Members();
    std::vector<PackEntry> entries;
    for (const StreamedMember& m : members) entries.push_back(File(m.name, m.data));
    Bytes image = Pack(entries, 3, PACK_DEFAULT_KEY), copy = image;
    Archive archive = {};
    if (GetParam() == 0) {
        zt::WriteFileBytes("GAME.ZVA", std::string(image.begin(), image.end()));
        ASSERT_EQ(OpenArchiveFile(&archive, "GAME.ZVA", nullptr), 0);
    } else {
        ASSERT_EQ(OpenArchiveFromMemory(&archive, copy.data(), int(copy.size()), nullptr), 0);
    }
    for (const StreamedMember& m : members) {
        SCOPED_TRACE(m.name);
        const int size = int(m.data.size());
        int before = g_System.tracker.totalSize;
        ArchiveMember member = {};
        ASSERT_EQ(OpenArchiveMemberStreamed(&member, &archive, m.name), 0);
        EXPECT_EQ(member.decodedData, nullptr);
        EXPECT_LT(size_t(g_System.tracker.totalSize - before), m.mostHeld);

        Bytes whole, buffer(7777);
        int n;
        while ((n = ReadArchiveMember(&member, buffer.data(), int(buffer.size()))) > 0)
            whole.insert(whole.end(), buffer.begin(), buffer.begin() + n);
        EXPECT_TRUE(whole == m.data);
        // Back to the start, back within the window, forward past much of
        // the member, back behind the window: each read as the data holds.
        for (int position : {0, 100, size - 10, size - 70000, size / 2, 10, size / 2 + 70000, size - 1, 1200000, 5}) {
            SCOPED_TRACE(position);
            ASSERT_EQ(SeekArchiveMember(&member, position, 0), 0);
            int want = std::min(3000, size - position);
            Bytes piece(static_cast<size_t>(want), 0);
            ASSERT_EQ(ReadArchiveMember(&member, piece.data(), want), want);
            EXPECT_TRUE(std::equal(piece.begin(), piece.end(), m.data.begin() + position));
        }
        CloseArchiveMember(&member);
        EXPECT_EQ(g_System.tracker.totalSize, before);
    }
    CloseArchive(&archive);
}

INSTANTIATE_TEST_SUITE_P(Sources, ArchiveStream, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "File" : "Memory"; });

}  // namespace
}  // namespace archivetest
