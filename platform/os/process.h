// Ending the process: callable from any thread.
#pragma once

[[noreturn]] void OsExitProcess(int exitCode);
