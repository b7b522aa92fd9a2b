/*
 * Drives the memory stream through its function table with a table of read and seek cases. Each
 * case runs on a fresh stream over ten bytes, and after every step the test checks the returned
 * value, the position, the end flag and exactly which buffer bytes were written. Two short tests
 * then cover an empty memory stream and a failed file read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/system_state.h"
#include "framework/file/stream.h"

namespace {

// One operation on a fresh stream over "0123456789", and what must follow.
struct Op {
    // Seek origins are 0 from the start, 1 from the current position and 2 from the end; any other
    // origin counts from the start, as origin 7 shows below.
    char kind;         // 'r' read (a = element size, b = count), 's' seek (a = offset, b = origin)
    int64_t a;
    int b;
    size_t result;     // elements read, or the seek result
    int position;
    int eof;
    std::string bytes; // bytes written into the buffer by a read
};

struct StreamCase {
    const char* name;
    std::vector<Op> ops;
};

// Example: three 4-byte elements at position 0 ask for 12 of the 10 bytes, so two whole elements
// (8 bytes) arrive and the position stops at 8. The short tail is copied only when less than one
// element remains, as from position 8 with size 4, and it then counts as one element. The end flag
// is set only by a read that finds nothing, and any seek clears it.
const std::vector<StreamCase> kCases = {
    {"whole elements", {{'r', 1, 4, 4, 4, 0, "0123"}, {'r', 2, 2, 2, 8, 0, "4567"}}},
    {"count cut to the elements that remain", {{'r', 4, 3, 2, 8, 0, "01234567"}}},
    {"short tail reads as one element", {{'s', 8, 0, 0, 8, 0, ""}, {'r', 4, 5, 1, 10, 0, "89"}}},
    {"read at the end sets eof", {{'r', 10, 1, 1, 10, 0, "0123456789"}, {'r', 1, 1, 0, 10, 1, ""}}},
    {"seek clears eof", {{'s', 0, 2, 0, 10, 0, ""}, {'r', 1, 1, 0, 10, 1, ""}, {'s', -3, 1, 0, 7, 0, ""}}},
    {"seek from the start clamps", {{'s', 20, 0, 0, 10, 0, ""}, {'s', -1, 0, 0, 0, 0, ""}}},
    {"seek from the current position", {{'s', 4, 0, 0, 4, 0, ""}, {'s', 3, 1, 0, 7, 0, ""}, {'s', -100, 1, 0, 0, 0, ""}}},
    {"seek from the end", {{'s', -4, 2, 0, 6, 0, ""}, {'s', 5, 2, 0, 10, 0, ""}}},
    {"other origins count from the start", {{'s', 5, 1, 0, 5, 0, ""}, {'s', 3, 7, 0, 3, 0, ""}}},
    {"huge offsets do not wrap", {{'s', INT64_MAX, 1, 0, 10, 0, ""}, {'s', INT64_MIN + 1, 2, 0, 0, 0, ""}}},
    {"requests for no bytes copy nothing", {{'r', 4, 0, 0, 0, 0, ""}, {'s', 8, 0, 0, 8, 0, ""}, {'r', 0, 3, 0, 8, 0, ""}, {'r', 4, 0, 0, 8, 0, ""}}},
};

TEST(MemoryStream, OperationTable) {
    const StreamFunctionTable& t = g_MemoryStreamFunctions;
    static const char kData[] = "0123456789";
    for (const StreamCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The length of 10 leaves out the string's terminating NUL.
        intptr_t stream = OpenMemoryStream(kData, 10);
        ASSERT_NE(stream, 0);
        EXPECT_EQ(t.tell(stream), 0);
        EXPECT_EQ(t.eof(stream), 0);
        for (const Op& op : c.ops) {
            if (op.kind == 'r') {
                // Prefilled with '#' so that any byte written past the expected ones shows up in
                // the comparison below.
                std::string buffer(64, '#');
                EXPECT_EQ(t.read(buffer.data(), static_cast<size_t>(op.a), static_cast<size_t>(op.b), stream), op.result);
                // Nothing beyond the delivered bytes is touched.
                EXPECT_EQ(buffer, op.bytes + std::string(64 - op.bytes.size(), '#'));
            } else {
                EXPECT_EQ(t.seek(stream, op.a, op.b), static_cast<int>(op.result));
            }
            EXPECT_EQ(t.tell(stream), op.position);
            EXPECT_EQ(t.eof(stream), op.eof);
        }
        EXPECT_EQ(t.idle(stream), 1);
        EXPECT_EQ(t.close(stream), 0);
    }
    // Every stream has been closed, so the tracker must show no block left allocated.
    EXPECT_EQ(g_System.tracker.blockCount, 0);
}

TEST(MemoryStream, EmptyStreamIsAtItsEnd) {
    intptr_t stream = OpenMemoryStream(nullptr, 0);
    char byte = '#';
    EXPECT_EQ(g_MemoryStreamFunctions.read(&byte, 1, 1, stream), 0u);
    EXPECT_EQ(g_MemoryStreamFunctions.eof(stream), 1);
    EXPECT_EQ(byte, '#');
    g_MemoryStreamFunctions.close(stream);
}

TEST(FileStream, FailedReadDeliversNoElements) {
    char buffer[8];
    // A handle of -1 makes the read fail, and the read must then report zero elements.
    EXPECT_EQ(g_FileStreamFunctions.read(buffer, 1, sizeof buffer, static_cast<intptr_t>(-1)), 0u);
}

}  // namespace
