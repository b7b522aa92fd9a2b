/*
 * Opening, temporary creation, status and closing of files for the tool, by UTF-8 path over the
 * wide-character calls. Failures set errno, through FailWithSystemError or directly, and return
 * null or -1. The OsFile pointers are raw handles, so the calls in file.cpp work on them too.
 */
#include "platform/os/tool_file.h"

#include <windows.h>

#include <cerrno>

#include "platform/os/windows/entry_status.h"
#include "platform/os/windows/wide_path.h"

// An OsFile is the system's handle (as in file.cpp). Every handle here
// shares deletion, so that an interrupt can remove a file still open.
static OsFile* FileFor(HANDLE handle) {
    // Turns a failed open into null with errno set from the system's last error.
    if (handle == INVALID_HANDLE_VALUE) {
        FailWithSystemError();
        return nullptr;
    }
    return reinterpret_cast<OsFile*>(handle);
}

static HANDLE HandleOf(OsFile* file) { return reinterpret_cast<HANDLE>(file); }

OsFile* OsOpenForReading(const char* path, int followLinks) {
    std::wstring wide = WidePath(path);
    if (wide.empty()) return nullptr;
    // Without following, the link itself is opened, and the check below refuses it.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, flags, nullptr);
    OsFile* file = FileFor(handle);
    // Opened as itself, a link is refused as Linux refuses it.
    BY_HANDLE_FILE_INFORMATION info;
    if (file != nullptr && !followLinks && GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(handle);
        errno = ELOOP;
        return nullptr;
    }
    return file;
}

OsFile* OsCreateTemporaryFile(std::string* path) {
    const size_t SUFFIX = 6;
    // The path must end in six X characters, which are overwritten in place with the name actually
    // created.
    if (path->size() < SUFFIX || path->compare(path->size() - SUFFIX, SUFFIX, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        // The interlocked counter gives each attempt, even on racing threads, a different seed.
        uint64_t seed = (uint64_t(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
                        (uint64_t(InterlockedIncrement(&counter)) * 0x9E3779B97F4A7C15ULL);
        // Each step takes the seed's lowest base-62 digit, so six letters come from one seed.
        for (size_t k = 0; k < SUFFIX; k++, seed /= 62) (*path)[path->size() - SUFFIX + k] = LETTERS[seed % 62];
        std::wstring wide = WidePath(path->c_str());
        if (wide.empty()) return nullptr;
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return reinterpret_cast<OsFile*>(handle);
        // Only a name clash leads to another try; any other error ends the loop at once.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    // After 100 clashes, or another error, errno comes from the last system error.
    FailWithSystemError();
    return nullptr;
}

// A new file's permissions come from its folder; nothing to give.
int OsGiveNewFileMode(OsFile*) { return 0; }

int OsOpenFileStatus(OsFile* file, OsEntryStatus* out) {
    // EntryStatusFromHandle fails only for a disk handle whose information cannot be read.
    return EntryStatusFromHandle(HandleOf(file), out) == 0 ? 0 : FailWithSystemError();
}

// A failing close is reported, since written data may not have reached the disk.
int OsCloseWrittenFile(OsFile* file) { return CloseHandle(HandleOf(file)) ? 0 : FailWithSystemError(); }
