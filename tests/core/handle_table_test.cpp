// The handle table on its own: small tables of kind 5 driven by scripts of
// steps, with the handle values worked out by hand from the layout
// (kind 5 is 0x28000000, check number n adds n << 16, the slot is the low
// 16 bits).
#include "framework/core/handle_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum Op {
    NEW,      // a new handle where the policy says: expect the handle or HANDLE_TABLE_FULL
    PUT,      // a = wanted slot, b = check (-1 the counter): expect the handle or -1
    FREE,     // a = handle: expect the step that made its record, or -1
    LOOK,     // a = handle: expect the step whose record it finds, or -1
    REPLACE,  // a = handle: gives it this step's record
    CHURN,    // a = count: makes and frees that many new handles; expect the last one made
    CLEAR,
};

struct Step {
    Op op;
    int a;
    int b;
    int expect;
};

struct Case {
    const char* name;
    HandleSlotPolicy policy;
    std::vector<Step> steps;
    std::vector<int> walk;  // the live handles afterwards, in slot order
    int endIndex;
};

constexpr int kCapacity = 4;
constexpr int K = 0x28000000;
constexpr int C = 1 << 16;
constexpr int kSteps = 64;

const Case kCases[] = {
    {"new handles count check numbers up from slot 0",
     HANDLE_SLOT_AT_END,
     {{NEW, 0, 0, K}, {NEW, 0, 0, K | C | 1}, {NEW, 0, 0, K | 2 * C | 2},
      {LOOK, K, 0, 0}, {LOOK, K | C | 1, 0, 1}, {LOOK, K | 2 * C | 2, 0, 2}},
     {K, K | C | 1, K | 2 * C | 2},
     3},
    {"a freed slot taken again makes the old handle stale",
     HANDLE_SLOT_AT_END,
     {{NEW, 0, 0, K}, {FREE, K, 0, 0}, {NEW, 0, 0, K | C},
      {LOOK, K, 0, -1}, {FREE, K, 0, -1}, {LOOK, K | C, 0, 2}},
     {K | C},
     1},
    {"values that are no live handle of the table",
     HANDLE_SLOT_AT_END,
     {{NEW, 0, 0, K},
      {LOOK, 0x10000000, 0, -1},                  // another kind, same slot and check
      {LOOK, int(0xA8000000), 0, -1},              // negative
      {LOOK, K | kCapacity, 0, -1},                // slot past the table
      {LOOK, K | 1, 0, -1},                        // empty slot
      {LOOK, K | C, 0, -1},                        // wrong check number
      {LOOK, -1, 0, -1},
      {FREE, 0x10000000, 0, -1}, {FREE, K | 1, 0, -1}, {FREE, K | C, 0, -1},
      {LOOK, K, 0, 0}},
     {K},
     1},
    {"at the end first, the lowest gap once the end is reached",
     HANDLE_SLOT_AT_END,
     {{NEW, 0, 0, K}, {NEW, 0, 0, K | C | 1}, {NEW, 0, 0, K | 2 * C | 2},
      {FREE, K | C | 1, 0, 1},
      {NEW, 0, 0, K | 3 * C | 3},                  // the end, not the gap at 1
      {NEW, 0, 0, K | 4 * C | 1},                  // the end is reached: the gap
      {NEW, 0, 0, HANDLE_TABLE_FULL},
      {FREE, K | 3 * C | 3, 0, 4}},
     {K, K | 4 * C | 1, K | 2 * C | 2},
     3},
    {"always the lowest free slot",
     HANDLE_SLOT_LOWEST_FREE,
     {{NEW, 0, 0, K}, {NEW, 0, 0, K | C | 1}, {NEW, 0, 0, K | 2 * C | 2},
      {FREE, K | C | 1, 0, 1}, {FREE, K, 0, 0},
      {NEW, 0, 0, K | 3 * C}, {NEW, 0, 0, K | 4 * C | 1}, {NEW, 0, 0, K | 5 * C | 3}},
     {K | 3 * C, K | 4 * C | 1, K | 2 * C | 2, K | 5 * C | 3},
     4},
    {"freeing the highest slot moves the end past every empty slot",
     HANDLE_SLOT_AT_END,
     {{NEW, 0, 0, K}, {NEW, 0, 0, K | C | 1}, {NEW, 0, 0, K | 2 * C | 2}, {NEW, 0, 0, K | 3 * C | 3},
      {FREE, K | C | 1, 0, 1}, {FREE, K | 2 * C | 2, 0, 2}, {FREE, K | 3 * C | 3, 0, 3},
      {NEW, 0, 0, K | 4 * C | 1}},
     {K, K | 4 * C | 1},
     2},
    {"a full table refuses new handles until one is freed",
     HANDLE_SLOT_LOWEST_FREE,
     {{NEW, 0, 0, K}, {NEW, 0, 0, K | C | 1}, {NEW, 0, 0, K | 2 * C | 2}, {NEW, 0, 0, K | 3 * C | 3},
      {NEW, 0, 0, HANDLE_TABLE_FULL}, {PUT, 2, -1, -1},
      {FREE, K | 2 * C | 2, 0, 2}, {NEW, 0, 0, K | 4 * C | 2}},
     {K, K | C | 1, K | 4 * C | 2, K | 3 * C | 3},
     4},
    {"a wanted slot and check number",
     HANDLE_SLOT_AT_END,
     {{PUT, 2, 2047, K | 2047 * C | 2},
      {PUT, 2, 5, -1},                             // occupied
      {PUT, kCapacity, 5, -1}, {PUT, -2, 5, -1},   // no such slot
      {PUT, 0, 0x801, K | C},                      // the check's low 11 bits
      {PUT, 1, -1, K | 1},                         // the counter, untouched so far
      {NEW, 0, 0, K | C | 3},                      // past the wanted slot 2
      {LOOK, K | 2047 * C | 2, 0, 0}},
     {K | C, K | 1, K | 2047 * C | 2, K | C | 3},
     4},
    {"check numbers wrap after 2047",
     HANDLE_SLOT_AT_END,
     {{CHURN, 2047, 0, K | 2046 * C}, {NEW, 0, 0, K | 2047 * C}, {NEW, 0, 0, K | 1}},
     {K | 2047 * C, K | 1},
     2},
    {"a moved record replaces the old one under the same handle",
     HANDLE_SLOT_AT_END,
     {{NEW, 0, 0, K}, {REPLACE, K, 0, 0}, {LOOK, K, 0, 1}, {REPLACE, K | C, 0, 0}, {LOOK, K, 0, 1},
      {FREE, K, 0, 1}},
     {},
     0},
    {"a cleared table starts again from slot 0 and check number 0",
     HANDLE_SLOT_AT_END,
     {{NEW, 0, 0, K}, {NEW, 0, 0, K | C | 1}, {CLEAR, 0, 0, 0}, {LOOK, K, 0, -1}, {NEW, 0, 0, K}},
     {K},
     1},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HandleTableScript : public testing::TestWithParam<Case> {};

int StepOf(const int* records, void* record) { return record == nullptr ? -1 : int((int*)record - records); }

int RunStep(HandleTable* table, int* records, int index, const Step& step) {
    void* record = &records[index];
    switch (step.op) {
    case NEW:
    case PUT: {
        int slot = ChooseHandleSlot(table, step.op == NEW ? -1 : step.a);
        return slot < 0 ? slot : MakeHandle(table, slot, step.op == NEW ? -1 : step.b, record);
    }
    case FREE: return StepOf(records, FreeHandle(table, step.a));
    case LOOK: return StepOf(records, LookupHandle(table, step.a));
    case REPLACE: ReplaceHandleRecord(table, step.a, record); return 0;
    case CHURN: {
        int handle = -1;
        for (int i = 0; i < step.a; ++i) {
            handle = MakeHandle(table, ChooseHandleSlot(table, -1), -1, record);
            FreeHandle(table, handle);
        }
        return handle;
    }
    case CLEAR: ClearHandleTable(table); return 0;
    }
    return 0;
}

std::vector<int> Walk(const HandleTable* table) {
    std::vector<int> handles;
    for (int handle = FirstHandle(table); handle != -1; handle = NextHandle(table, handle)) handles.push_back(handle);
    return handles;
}

TEST_P(HandleTableScript, StepsGiveTheirValues) {
    const Case& c = GetParam();
    HandleSlot slots[kCapacity] = {};
    HandleTable table = {5, kCapacity, c.policy, slots};
    int records[kSteps] = {};
    ASSERT_LE(c.steps.size(), size_t(kSteps));
    for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        EXPECT_EQ(RunStep(&table, records, int(i), c.steps[i]), c.steps[i].expect);
    }
    EXPECT_EQ(Walk(&table), c.walk);
    EXPECT_EQ(table.liveCount, int(c.walk.size()));
    EXPECT_EQ(table.endIndex, c.endIndex);
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.name; *p; ++p) {
        if (*p == ' ') {
            upper = true;
        } else if (isalnum((unsigned char)*p)) {
            name += upper ? (char)toupper((unsigned char)*p) : *p;
            upper = false;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HandleTableScript, testing::ValuesIn(kCases), CaseName);

// The walk the owners use when they delete or rebuild every record: freeing
// the handle it stands on, and making one again in the same slot with the
// same check number, still visits every live handle once, in slot order.
TEST(HandleTableWalk, FreeingAndRemakingUnderTheWalk) {
    HandleSlot slots[8] = {};
    HandleTable table = {5, 8, HANDLE_SLOT_LOWEST_FREE, slots};
    int records[8] = {};
    for (int slot : {1, 4, 7}) MakeHandle(&table, slot, -1, &records[slot]);
    std::vector<int> seen;
    for (int handle = FirstHandle(&table); handle != -1; handle = NextHandle(&table, handle)) {
        seen.push_back(handle);
        FreeHandle(&table, handle);
        if (HandleSlotOf(handle) != 4) MakeHandle(&table, HandleSlotOf(handle), HandleCheckOf(handle), &records[0]);
    }
    EXPECT_EQ(seen, (std::vector<int>{K | 1, K | C | 4, K | 2 * C | 7}));
    EXPECT_EQ(Walk(&table), (std::vector<int>{K | 1, K | 2 * C | 7}));
    EXPECT_EQ(table.endIndex, 8);
    for (int handle = FirstHandle(&table); handle != -1; handle = NextHandle(&table, handle)) {
        FreeHandle(&table, handle);
    }
    EXPECT_EQ(table.liveCount, 0);
    EXPECT_EQ(table.endIndex, 0);
    EXPECT_EQ(FirstHandle(&table), -1);
}

TEST(HandleTableLayout, TheKindsOfTheFrameworkKeepTheirBits) {
    struct Row {
        int kind;
        int firstHandle;
    };
    for (Row row : {Row{1, 0x08000000}, Row{2, 0x10000000}, Row{4, 0x20000000}, Row{15, 0x78000000}}) {
        HandleSlot slots[1] = {};
        HandleTable table = {row.kind, 1, HANDLE_SLOT_AT_END, slots};
        int record = 0;
        int handle = MakeHandle(&table, ChooseHandleSlot(&table, -1), -1, &record);
        EXPECT_EQ(handle, row.firstHandle);
        EXPECT_EQ(HandleKindOf(handle), row.kind);
        EXPECT_EQ(HandleCheckOf(handle | 0x7FF << 16), 2047);
        EXPECT_EQ(HandleSlotOf(handle | 0xFFFF), 0xFFFF);
    }
}

}  // namespace
