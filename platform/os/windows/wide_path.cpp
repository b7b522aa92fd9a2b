/*
 * Converts between UTF-8 and UTF-16 for path and name calls, and maps system error codes to errno.
 * FailWithSystemError must run right after the failing call, before anything else changes the
 * thread's last error.
 */
#include "platform/os/windows/wide_path.h"

#include <cerrno>
#include <cstring>

std::wstring WidePath(const char* path) {
    int length = static_cast<int>(std::strlen(path));
    if (length == 0) {
        errno = ENOENT;
        return std::wstring();
    }
    // With an explicit length the count excludes any terminator; std::wstring keeps its own.
    int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, length, nullptr, 0);
    // MB_ERR_INVALID_CHARS makes any invalid byte sequence fail the whole conversion.
    if (wide <= 0) {
        errno = EILSEQ;
        return std::wstring();
    }
    std::wstring out(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, length, out.data(), wide);
    return out;
}

std::string Utf8Name(const wchar_t* name) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    // The count from a -1 length includes the terminator, so 1 means an empty name and 0 a failed
    // conversion.
    if (bytes <= 1) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), bytes, nullptr, nullptr);
    // Drops the terminator written into the string's last byte.
    out.pop_back();
    return out;
}

namespace {

struct ErrorPair {
    DWORD system;
    int errnoValue;
};

// Codes missing from this table are reported as EIO.
const ErrorPair ERRORS[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},       {ERROR_PATH_NOT_FOUND, ENOENT},       {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},        {ERROR_SHARING_VIOLATION, EACCES},    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_FILE_EXISTS, EEXIST},          {ERROR_ALREADY_EXISTS, EEXIST},       {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},     {ERROR_DIRECTORY, ENOTDIR},           {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},          {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_INVALID_NAME, EINVAL},         {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},     {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP}, {ERROR_NOT_SAME_DEVICE, EXDEV},
};

}  // namespace

int FailWithSystemError(void) {
    DWORD system = GetLastError();
    errno = EIO;
    // The whole table is scanned and the last match wins; no code appears twice.
    for (const ErrorPair& pair : ERRORS)
        if (pair.system == system) errno = pair.errnoValue;
    return -1;
}
