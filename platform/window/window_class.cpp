/*
 * Registers window classes in a fixed table in g_windowSystem, looked up by exact name.
 * Registering takes a lock named after the class through TakeClassLock, and unregistering drops
 * it. OsFindWindow first searches this process's live windows. Only for a class not registered
 * here does it ask ClassLockHeldElsewhere, answering with a shared placeholder window. A failed
 * registration or a successful unregistration lets the window system be released if nothing uses
 * it.
 */
#include "platform/window/window_class.h"

#include <cstring>

#include "platform/window/window_internal.h"

// What OsFindWindow gives for a window that belongs to another process.
static OsWindow s_foreignWindow;

static int FindClass(const char* name) {
    for (int i = 0; i < OS_MAX_CLASSES; ++i) {
        if (g_windowSystem.classes[i].used && strcmp(g_windowSystem.classes[i].name, name) == 0) return i;
    }
    return -1;
}

int OsRegisterClass(const OsWindowClass* windowClass) {
    if (windowClass == nullptr || windowClass->className == nullptr || windowClass->procedure == nullptr) return 0;
    size_t length = strlen(windowClass->className);
    // The name must fit in OS_CLASS_NAME_SIZE together with its terminator.
    if (length == 0 || length >= OS_CLASS_NAME_SIZE) return 0;
    if (EnsureWindowSystem() != 0) return 0;
    WindowSystemLock();
    int slot = -1;
    // A name already registered leaves slot at -1, so it fails like a full table.
    if (FindClass(windowClass->className) < 0) {
        for (int i = 0; i < OS_MAX_CLASSES && slot < 0; ++i) {
            if (!g_windowSystem.classes[i].used) slot = i;
        }
    }
    if (slot >= 0) {
        OsClassRecord* record = &g_windowSystem.classes[slot];
        memset(record, 0, sizeof *record);
        record->used = 1;
        memcpy(record->name, windowClass->className, length + 1);
        record->style = windowClass->style;
        record->procedure = windowClass->procedure;
        record->instance = windowClass->instance;
        record->cursor = windowClass->cursor;
        record->background = windowClass->background;
        record->lockFile = TakeClassLock(record->name);
    }
    WindowSystemUnlock();
    if (slot < 0) {
        ReleaseWindowSystemIfUnused();
        return 0;
    }
    // Slot plus one, so the first slot gives 1 and 0 stays free to mean failure.
    return slot + 1;
}

int OsUnregisterClass(const char* className, void* instance) {
    if (className == nullptr) return 0;
    WindowSystemLock();
    int slot = FindClass(className);
    int result = 0;
    // Only the registering instance may unregister, and not while any live window uses the class.
    if (slot >= 0 && g_windowSystem.classes[slot].instance == instance) {
        int inUse = 0;
        for (int i = 0; i < OS_MAX_WINDOWS; ++i) {
            if (g_windowSystem.windows[i].live && g_windowSystem.windows[i].classIndex == slot) inUse = 1;
        }
        if (!inUse) {
            DropClassLock(g_windowSystem.classes[slot].lockFile);
            memset(&g_windowSystem.classes[slot], 0, sizeof g_windowSystem.classes[slot]);
            result = 1;
        }
    }
    WindowSystemUnlock();
    if (result) ReleaseWindowSystemIfUnused();
    return result;
}

OsWindow* OsFindWindow(const char* className, const char* title) {
    if (className == nullptr) return nullptr;
    if (EnsureWindowSystem() != 0) return nullptr;
    WindowSystemLock();
    OsWindow* found = nullptr;
    int slot = FindClass(className);
    for (int i = 0; i < OS_MAX_WINDOWS && found == nullptr; ++i) {
        OsWindow* window = &g_windowSystem.windows[i];
        // With an unknown class, slot is -1 and matches no live window's classIndex.
        if (!window->live || window->classIndex != slot) continue;
        // A null title matches any window; a given title is compared with the stored Shift-JIS
        // form.
        if (title == nullptr || strcmp(window->title, title) == 0) found = window;
    }
    // A class this process holds is answered from its own table; any other
    // one may be held by another process on the display.
    if (found == nullptr && slot < 0 && ClassLockHeldElsewhere(className)) found = &s_foreignWindow;
    WindowSystemUnlock();
    return found;
}
