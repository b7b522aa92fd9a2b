// Ending the process.
#pragma once

[[noreturn]] void OsExitProcess(int exitCode);
