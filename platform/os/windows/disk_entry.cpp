/*
 * Implements the tools' path calls on Windows: each converts the UTF-8 path with WidePath, treats
 * an empty result as failure and reports system errors through FailWithSystemError. Status either
 * reads the entry itself or opens what its links lead to with OpenFollowing, whose handle also
 * gives OsRealPath the final path in forward-slash UTF-8 form.
 */
#include "platform/os/disk_entry.h"

#include <windows.h>

#include <cerrno>

#include "platform/os/windows/entry_status.h"
#include "platform/os/windows/wide_path.h"

namespace {

// Other openers may read, write or delete meanwhile; only attributes are read here.
const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The entry itself, a link not followed: its attributes and, for a reparse
// point, its tag, which only a directory search tells.
int StatusOfEntry(const std::wstring& path, OsEntryStatus* out) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return FailWithSystemError();
    DWORD tag = 0;
    // GetFileAttributesExW does not give the reparse tag, so a find on the same path reads it from
    // dwReserved0; when the find fails the tag stays 0.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(path.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            tag = found.dwReserved0;
            FindClose(find);
        }
    }
    *out = OsEntryStatus{};
    out->kind = EntryKindFromAttributes(data.dwFileAttributes, tag);
    out->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    out->writeTime = EntryTimeFromFileTime(data.ftLastWriteTime);
    out->accessTime = EntryTimeFromFileTime(data.ftLastAccessTime);
    return 0;
}

// What a path leads to, every link followed; directories open too.
HANDLE OpenFollowing(const std::wstring& path) {
    // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened; FILE_READ_ATTRIBUTES asks for no
    // access to the content.
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

int OsEntryStatusOf(const char* path, int followLinks, OsEntryStatus* out) {
    std::wstring wide = WidePath(path);
    if (wide.empty()) return -1;
    // With followLinks 0 no handle is opened, so a link reports itself.
    if (!followLinks) return StatusOfEntry(wide, out);
    HANDLE handle = OpenFollowing(wide);
    if (handle == INVALID_HANDLE_VALUE) return FailWithSystemError();
    int result = EntryStatusFromHandle(handle, out) == 0 ? 0 : FailWithSystemError();
    CloseHandle(handle);
    return result;
}

std::string OsRealPath(const char* path) {
    std::wstring wide = WidePath(path);
    if (wide.empty()) return std::string();
    HANDLE handle = OpenFollowing(wide);
    if (handle == INVALID_HANDLE_VALUE) return std::string();
    std::wstring real(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, real.data(), static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED);
    // A result at least the buffer size is the size needed, terminator included: a 300-character
    // path against MAX_PATH 260 gives 301, the buffer grows and the call repeats.
    if (length >= real.size()) {
        real.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, real.data(), static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    // Zero, or a result still too large on the second try, gives the empty string.
    if (length == 0 || length >= real.size()) return std::string();
    real.resize(length);
    // The system answers "\\?\C:\..." or "\\?\UNC\server\..."; the tools
    // compare paths in their usual form, with "/" between names.
    if (real.compare(0, 8, L"\\\\?\\UNC\\") == 0) real = L"\\\\" + real.substr(8);
    else if (real.compare(0, 4, L"\\\\?\\") == 0) real = real.substr(4);
    // For example \\?\C:\data\x becomes C:/data/x, and \\?\UNC\srv\share becomes //srv/share.
    for (wchar_t& c : real)
        if (c == L'\\') c = L'/';
    return Utf8Name(real.c_str());
}

int OsListDirectory(const char* path, std::vector<std::string>* names) {
    std::wstring pattern = WidePath(path);
    if (pattern.empty()) return -1;
    // The pattern \* lists every entry; . and .. are left out below.
    pattern += L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return FailWithSystemError();
    do {
        if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
            names->push_back(Utf8Name(found.cFileName));
    } while (FindNextFileW(find, &found));
    // The loop stops on any FindNextFileW failure; only ERROR_NO_MORE_FILES means the list ended,
    // and the error is saved before FindClose can change it, then restored.
    DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        SetLastError(error);
        return FailWithSystemError();
    }
    return 0;
}

int OsRenameEntry(const char* from, const char* to) {
    std::wstring wideFrom = WidePath(from), wideTo = WidePath(to);
    if (wideFrom.empty() || wideTo.empty()) return -1;
    // Replaces an existing target and returns only after the move is flushed to disk.
    if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return FailWithSystemError();
    return 0;
}

int OsRemoveEntry(const char* path) {
    std::wstring wide = WidePath(path);
    if (wide.empty()) return -1;
    return DeleteFileW(wide.c_str()) ? 0 : FailWithSystemError();
}

std::string OsFrameworkPath(const char* path) {
    std::wstring wide = WidePath(path);
    if (wide.empty()) return std::string();
    BOOL lost = FALSE;
    // Sized first with a null buffer; the count includes the terminator, so 1 is an empty path.
    // Any character the ANSI code page cannot hold exactly sets lost, and the path is refused
    // rather than changed.
    int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lost);
    if (bytes <= 1 || lost) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, out.data(), bytes, nullptr, nullptr);
    // Drops the terminator the conversion wrote into the string.
    out.pop_back();
    return out;
}

// The system's id of the calling process.
unsigned long OsProcessNumber(void) { return GetCurrentProcessId(); }
