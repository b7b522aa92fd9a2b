/*
 * Keeps a directory open by absolute wide path so later creates, renames, removes and kind checks
 * can name entries inside it. OsHoldDirectory turns a UTF-8 path into a "\\?\" path and holds it;
 * OsHoldChildDirectory and OsHoldSameDirectory derive further holds, and each must be released
 * with OsReleaseDirectory. Names are joined onto the held path by Inside, and failures set errno,
 * mostly through FailWithSystemError.
 */
#include "platform/os/held_directory.h"

#include <windows.h>

#include <cerrno>
#include <new>
#include <string>

#include "platform/os/disk_entry.h"
#include "platform/os/windows/entry_status.h"
#include "platform/os/windows/wide_path.h"

// A handle that does not share deletion keeps the directory from being
// moved, removed or replaced while it is held, so its path goes on naming
// it. The path is absolute and starts "\\?\", so names inside it are taken
// as they are (no device names, no "." or ".." steps).
struct OsHeldDirectory {
    HANDLE handle;
    std::wstring path;
};

namespace {

// Leaving out FILE_SHARE_DELETE is what pins the directory in place while the handle is open.
const DWORD SHARE_NO_DELETE = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Takes ownership of handle: on allocation failure it closes it, so callers never close it again.
OsHeldDirectory* Held(HANDLE handle, std::wstring path) {
    OsHeldDirectory* held = new (std::nothrow) OsHeldDirectory{handle, std::move(path)};
    if (held == nullptr) {
        CloseHandle(handle);
        errno = ENOMEM;
    }
    return held;
}

// Opens path as a held directory; with ownName, a link in its place is
// refused (ELOOP) rather than followed.
OsHeldDirectory* HoldPath(std::wstring path, int ownName) {
    // Backup semantics are needed to get a handle on a directory at all; only attribute reading is
    // asked for.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (ownName ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_NO_DELETE, nullptr, OPEN_EXISTING, flags,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailWithSystemError();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // Checked in order: unreadable information gives EIO, any reparse point ELOOP, a non-directory
    // ENOTDIR.
    int error = !GetFileInformationByHandle(handle, &info)                      ? EIO
                : (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)         ? ELOOP
                : !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)            ? ENOTDIR
                                                                                 : 0;
    if (error != 0) {
        CloseHandle(handle);
        errno = error;
        return nullptr;
    }
    return Held(handle, std::move(path));
}

// The path of name inside the held directory; empty (errno set) when name is
// no UTF-8.
std::wstring Inside(OsHeldDirectory* parent, const char* name) {
    std::wstring wide = WidePath(name);
    // An empty wide name, with errno already set by WidePath, passes straight back to the caller.
    return wide.empty() ? wide : parent->path + L"\\" + wide;
}

}  // namespace

OsHeldDirectory* OsHoldDirectory(const char* path) {
    std::wstring wide = WidePath(path);
    if (wide.empty()) return nullptr;
    // The first call returns the size needed including the terminator; the second returns the
    // length without it, so a result not below the buffer size means the path changed in between.
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (length == 0 || (length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr)) == 0 ||
        length >= full.size()) {
        FailWithSystemError();
        return nullptr;
    }
    full.resize(length);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    if (full.compare(0, 4, L"\\\\?\\") != 0)
        full = full.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
    // The held path must not end in a separator, since Inside adds one before each name.
    if (full.back() == L'\\') full.pop_back();
    return HoldPath(std::move(full), 0);
}

OsHeldDirectory* OsHoldSameDirectory(OsHeldDirectory* directory) {
    HANDLE copy;
    // The copy is a separate handle with the same access, so the two holds are released
    // independently.
    if (!DuplicateHandle(GetCurrentProcess(), directory->handle, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        FailWithSystemError();
        return nullptr;
    }
    return Held(copy, directory->path);
}

OsHeldDirectory* OsHoldChildDirectory(OsHeldDirectory* parent, const char* name, int create) {
    std::wstring path = Inside(parent, name);
    if (path.empty()) return nullptr;
    // An existing directory is accepted; it is still checked by HoldPath below.
    if (create && !CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        FailWithSystemError();
        return nullptr;
    }
    // ownName is set so a link standing under the child's name is refused with ELOOP instead of
    // followed.
    return HoldPath(std::move(path), 1);
}

void OsReleaseDirectory(OsHeldDirectory* directory) {
    if (directory == nullptr) return;
    CloseHandle(directory->handle);
    // The handle is closed before the struct is freed; a null pointer is ignored.
    delete directory;
}

OsFile* OsCreateFileIn(OsHeldDirectory* parent, const char* name) {
    std::wstring path = Inside(parent, name);
    if (path.empty()) return nullptr;
    // Sharing deletion: an interrupt removes the file while it is written.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailWithSystemError();
        return nullptr;
    }
    return reinterpret_cast<OsFile*>(handle);
}

int OsEntryKindIn(OsHeldDirectory* parent, const char* name) {
    std::wstring path = Inside(parent, name);
    if (path.empty()) return 0;
    DWORD attributes = GetFileAttributesW(path.c_str());
    // Returns 0 for a bad name or a missing entry; with tag 0, every reparse point reports as a
    // link.
    return attributes == INVALID_FILE_ATTRIBUTES ? 0 : EntryKindFromAttributes(attributes, 0);
}

int OsRenameIn(OsHeldDirectory* parent, const char* from, const char* to) {
    std::wstring source = Inside(parent, from), target = Inside(parent, to);
    if (source.empty() || target.empty()) return -1;
    // The target is replaced if present, and write-through makes the call return only after the
    // move is flushed.
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return FailWithSystemError();
    return 0;
}

int OsRemoveIn(OsHeldDirectory* parent, const char* name) {
    std::wstring path = Inside(parent, name);
    if (path.empty()) return -1;
    return DeleteFileW(path.c_str()) ? 0 : FailWithSystemError();
}
