/*
 * Fills OsVersionInfo with the real system version, looked up from ntdll at run time.
 */
#include "platform/os/os_version.h"

#include <windows.h>
#include <cstdio>
#include <cstring>

// GetVersionEx reports what the program's manifest claims to support; the
// kernel's own RtlGetVersion reports the real system.
typedef LONG(WINAPI* RtlGetVersionProc)(OSVERSIONINFOW*);

void OsGetVersionInfo(OsVersionInfo* out) {
    std::memset(out, 0, sizeof *out);
    // Name and platform are set first, so they survive when no version can be read.
    std::snprintf(out->systemName, sizeof out->systemName, "Windows");
    out->platformId = OS_PLATFORM_WIN32_NT;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    RtlGetVersionProc getVersion =
        ntdll ? reinterpret_cast<RtlGetVersionProc>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    // A missing entry point or a nonzero status leaves the version fields at zero.
    if (getVersion == nullptr || getVersion(&info) != 0) return;
    out->platformId = static_cast<int>(info.dwPlatformId);
    out->majorVersion = static_cast<int>(info.dwMajorVersion);
    out->minorVersion = static_cast<int>(info.dwMinorVersion);
    out->buildNumber = static_cast<int>(info.dwBuildNumber);
    // szCSDVersion is the service-pack text, converted to bytes in servicePack.
    WideCharToMultiByte(932, 0, info.szCSDVersion, -1, out->servicePack, sizeof out->servicePack, nullptr, nullptr);
}
