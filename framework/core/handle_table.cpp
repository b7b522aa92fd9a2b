/*
 * Maps handle values to records through a fixed array of slots. ChooseHandleSlot picks a slot,
 * MakeHandle fills it and packs the kind, check number and slot index into the handle, and
 * LookupHandle, ReplaceHandleRecord and FreeHandle each check the handle through LiveSlot before
 * they touch its slot. MakeHandle and FreeHandle keep liveCount and endIndex up to date, so the
 * end policy and the walks never look past the highest occupied slot.
 */
#include "framework/core/handle_table.h"

#include <cstring>

namespace {

// Scans from slot 0 and gives HANDLE_TABLE_FULL only when no slot below capacity is empty.
int LowestFreeSlot(const HandleTable* table) {
    for (int slot = 0; slot < table->capacity; ++slot) {
        if (table->slots[slot].record == nullptr) return slot;
    }
    return HANDLE_TABLE_FULL;
}

// The slot of a live handle of this table, or -1.
int LiveSlot(const HandleTable* table, int handle) {
    // A negative handle has bit 31 set and is never valid, and a check mismatch is how a handle of
    // a freed and reused slot is refused.
    if (handle < 0 || HandleKindOf(handle) != table->kind) return -1;
    int slot = HandleSlotOf(handle);
    if (slot >= table->capacity) return -1;
    const HandleSlot* entry = &table->slots[slot];
    if (entry->record == nullptr || entry->check != HandleCheckOf(handle)) return -1;
    return slot;
}

int HandleAt(const HandleTable* table, int slot) {
    // Example: kind 3, check 5 and slot 7 give 0x18050007.
    return table->kind << HANDLE_KIND_SHIFT | table->slots[slot].check << HANDLE_CHECK_SHIFT | slot;
}

// The first occupied slot from `from` on, or -1.
int OccupiedFrom(const HandleTable* table, int from) {
    for (int slot = from; slot < table->endIndex; ++slot) {
        if (table->slots[slot].record != nullptr) return slot;
    }
    return -1;
}

}  // namespace

int ChooseHandleSlot(const HandleTable* table, int wantedSlot) {
    if (wantedSlot != -1) {
        // A named slot never gives the full code: a slot out of range and an occupied slot both
        // give -1, so callers can tell a refused slot from a full table.
        if (wantedSlot < 0 || wantedSlot >= table->capacity) return -1;
        return table->slots[wantedSlot].record == nullptr ? wantedSlot : -1;
    }
    if (table->liveCount >= table->capacity) return HANDLE_TABLE_FULL;
    if (table->policy == HANDLE_SLOT_AT_END && table->endIndex < table->capacity) return table->endIndex;
    return LowestFreeSlot(table);
}

int MakeHandle(HandleTable* table, int slot, int check, void* record) {
    if (check < 0) {
        check = table->nextCheck;
        table->nextCheck = (table->nextCheck + 1) % HANDLE_CHECK_LIMIT;
    }
    table->slots[slot] = {record, check & HANDLE_CHECK_MASK};
    table->liveCount += 1;
    if (table->endIndex < slot + 1) table->endIndex = slot + 1;
    return HandleAt(table, slot);
}

void* LookupHandle(const HandleTable* table, int handle) {
    int slot = LiveSlot(table, handle);
    return slot < 0 ? nullptr : table->slots[slot].record;
}

void ReplaceHandleRecord(HandleTable* table, int handle, void* record) {
    int slot = LiveSlot(table, handle);
    if (slot >= 0) table->slots[slot].record = record;
}

void* FreeHandle(HandleTable* table, int handle) {
    int slot = LiveSlot(table, handle);
    if (slot < 0) return nullptr;
    void* record = table->slots[slot].record;
    table->slots[slot].record = nullptr;
    table->liveCount -= 1;
    // The end moves down past every empty slot below the freed highest one.
    if (table->endIndex == slot + 1) {
        while (table->endIndex > 0 && table->slots[table->endIndex - 1].record == nullptr) --table->endIndex;
    }
    return record;
}

int FirstHandle(const HandleTable* table) {
    int slot = OccupiedFrom(table, 0);
    return slot < 0 ? -1 : HandleAt(table, slot);
}

int NextHandle(const HandleTable* table, int handle) {
    // The search starts at the next slot rather than from the handle's record, so the walk can go
    // on after the current handle was freed.
    int slot = OccupiedFrom(table, HandleSlotOf(handle) + 1);
    return slot < 0 ? -1 : HandleAt(table, slot);
}

void ClearHandleTable(HandleTable* table) {
    memset(table->slots, 0, sizeof(HandleSlot) * table->capacity);
    table->liveCount = 0;
    table->endIndex = 0;
    table->nextCheck = 0;
}
