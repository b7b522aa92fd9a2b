// Re-entrant critical sections: the owning thread may enter again and must
// leave as often as it entered.
#pragma once

struct OsCriticalSection;

OsCriticalSection* OsCreateCriticalSection(void);
void OsDeleteCriticalSection(OsCriticalSection* section);
void OsEnterCriticalSection(OsCriticalSection* section);
void OsLeaveCriticalSection(OsCriticalSection* section);
