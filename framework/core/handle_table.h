// Handle tables: the one layout shared by graphic, sound and font handles,
// and the fixed table of slots behind each kind.
//
// A handle is bit 31 clear, the kind in bits 27-30, a check number
// (0-2047) in bits 16-26 and the slot index in bits 0-15. It is live while
// its slot is occupied and the slot's check number equals the handle's, so
// a handle of a freed slot stays dead when the slot is used again, until
// the table's check counter has gone round all 2048 values.
//
// A table holds records it does not own: the owner allocates a record
// before it makes the handle and frees it after it frees the handle.
// No lock; each table belongs to one thread.
#pragma once

enum {
    HANDLE_KIND_SHIFT = 27,
    HANDLE_KIND_MASK = 0xF,
    HANDLE_CHECK_SHIFT = 16,
    HANDLE_CHECK_MASK = 0x7FF,
    HANDLE_CHECK_LIMIT = 2048,
    HANDLE_SLOT_MASK = 0xFFFF,
    // ChooseHandleSlot: every slot is occupied.
    HANDLE_TABLE_FULL = -2,
};

// Where a new handle goes when the caller names no slot.
enum HandleSlotPolicy {
    // The slot past the highest occupied one; the lowest free slot only
    // when that is past the end, so creation normally does not scan.
    HANDLE_SLOT_AT_END = 0,
    // Always the lowest free slot.
    HANDLE_SLOT_LOWEST_FREE = 1,
};

struct HandleSlot {
    void* record;  // null when free
    int check;
};

// The first four fields describe the kind and never change; the counters
// start at zero, so a table is ready as soon as it is defined:
// HandleTable table = {kind, capacity, policy, slots};
struct HandleTable {
    int kind;                  // 1-15, the value of bits 27-30
    int capacity;              // slots, at most 65536
    HandleSlotPolicy policy;
    HandleSlot* slots;         // capacity of them
    int liveCount = 0;
    int endIndex = 0;          // one past the highest occupied slot
    int nextCheck = 0;         // the check number of the next new handle
};

// The parts of a handle value (of any kind).
inline int HandleKindOf(int handle) { return (handle >> HANDLE_KIND_SHIFT) & HANDLE_KIND_MASK; }
inline int HandleCheckOf(int handle) { return (handle >> HANDLE_CHECK_SHIFT) & HANDLE_CHECK_MASK; }
inline int HandleSlotOf(int handle) { return handle & HANDLE_SLOT_MASK; }

// The slot a new handle may take. wantedSlot -1 lets the table's policy
// choose, and gives HANDLE_TABLE_FULL when no slot is free; any other
// value is that slot when it exists and is free, else -1.
int ChooseHandleSlot(const HandleTable* table, int wantedSlot);
// Puts the record (not null) into a slot ChooseHandleSlot gave and returns
// the new handle. A negative check takes the table's counter, which then
// moves on and wraps after 2047; any other value is used as it is (its low
// 11 bits).
int MakeHandle(HandleTable* table, int slot, int check, void* record);
// The record of a live handle of this table, else null.
void* LookupHandle(const HandleTable* table, int handle);
// Gives a live handle's slot another record (after the record moved).
void ReplaceHandleRecord(HandleTable* table, int handle, void* record);
// Empties a live handle's slot and returns its record, for the owner to
// free; null (and nothing changes) for anything else.
void* FreeHandle(HandleTable* table, int handle);
// Every live handle in slot order: the first, and the one after a handle
// (-1 when there is none). A walk may free the handle it stands on and may
// make one in that slot again.
int FirstHandle(const HandleTable* table);
int NextHandle(const HandleTable* table, int handle);
// Empties every slot and zeroes the counters, the check counter too; the
// records are the owner's to free first.
void ClearHandleTable(HandleTable* table);
