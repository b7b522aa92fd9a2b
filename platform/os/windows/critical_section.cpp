/*
 * Allocates a wrapper around a Windows CRITICAL_SECTION: create it before use, enter and leave in
 * pairs, and delete it only when no thread holds or waits on it.
 */
#include "platform/os/critical_section.h"

#include <windows.h>
#include <cstdlib>

struct OsCriticalSection {
    CRITICAL_SECTION section;
};

OsCriticalSection* OsCreateCriticalSection(void) {
    OsCriticalSection* section = static_cast<OsCriticalSection*>(std::calloc(1, sizeof(OsCriticalSection)));
    if (section == nullptr) return nullptr;
    InitializeCriticalSection(&section->section);
    return section;
}

void OsDeleteCriticalSection(OsCriticalSection* section) {
    if (section == nullptr) return;
    DeleteCriticalSection(&section->section);
    std::free(section);
}

// Enter and leave do no null check, unlike delete.
void OsEnterCriticalSection(OsCriticalSection* section) { EnterCriticalSection(&section->section); }

void OsLeaveCriticalSection(OsCriticalSection* section) { LeaveCriticalSection(&section->section); }
