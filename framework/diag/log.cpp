#include "framework/diag/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/core/system_state.h"
#include "framework/diag/tracked_memory.h"
#include "platform/os/clock.h"
#include "platform/os/debug_output.h"
#include "platform/os/file.h"

// Working copies of texts up to this length stay on the stack.
enum { LOG_STACK_TEXT = 255 };

static int IsShiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

static void TrimShiftJisTail(char* text) {
    size_t i = 0;
    while (text[i] != '\0') {
        if (IsShiftJisLeadByte(static_cast<unsigned char>(text[i]))) {
            if (text[i + 1] == '\0') {
                // A lead byte whose second byte was cut off would swallow the
                // next byte written after it.
                text[i] = '\0';
                return;
            }
            i += 2;
        } else {
            ++i;
        }
    }
}

// Copies text to out, turning every bare LF into CR LF. Second bytes of
// two-byte characters are never taken for a line feed; once an LF that already
// has its CR is met, the text is taken to carry its own line ends and the rest
// is copied as it stands. out holds 2 * strlen(text) + 1 bytes.
static size_t ConvertLineEnds(const char* text, char* out) {
    size_t o = 0;
    int previousWasCr = 0;
    for (size_t i = 0; text[i] != '\0';) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsShiftJisLeadByte(c) && text[i + 1] != '\0') {
            out[o++] = text[i++];
            out[o++] = text[i++];
            previousWasCr = 0;
            continue;
        }
        if (c == '\n') {
            if (previousWasCr) {
                size_t rest = std::strlen(text + i);
                std::memcpy(out + o, text + i, rest);
                o += rest;
                break;
            }
            out[o++] = '\r';
        }
        out[o++] = text[i++];
        previousWasCr = (c == '\r');
    }
    out[o] = '\0';
    return o;
}

int OpenLog(void) {
    LogState* log = &g_System.log;
    std::snprintf(log->fileName, sizeof log->fileName, "Log.txt");
    OsDeleteFile(log->fileName);
    OsFile* file = OsOpenFile(log->fileName, OS_FILE_WRITE, OS_SHARE_NONE, OS_CREATE_NEW);
    if (file != nullptr) OsCloseFile(file);
    log->indentLevel = 0;
    log->midLine = 0;
    log->startTime = OsMultimediaTime();
    return 1;
}

static void WriteTabs(OsFile* file, int count) {
    char tabs[32];
    std::memset(tabs, '\t', sizeof tabs - 1);
    tabs[sizeof tabs - 1] = '\0';
    while (count > 0) {
        int n = count < static_cast<int>(sizeof tabs - 1) ? count : static_cast<int>(sizeof tabs - 1);
        OsWriteFile(file, tabs, n);
        tabs[n] = '\0';
        OsDebugOutput(tabs);
        tabs[n] = '\t';
        count -= n;
    }
}

// Opens, appends and closes for every write so that the file survives a
// crash of the program. A write that finds the file held elsewhere is lost.
static void AppendToLogFile(const char* copy, size_t length) {
    LogState* log = &g_System.log;
    if (log->startDirectory[0] == '\0') return;
    size_t dirLength = std::strlen(log->startDirectory);
    const char* separator = log->startDirectory[dirLength - 1] == '/' ? "" : "/";
    char path[sizeof log->startDirectory + sizeof log->fileName + 1];
    std::snprintf(path, sizeof path, "%s%s%s", log->startDirectory, separator, log->fileName);
    OsFile* file = OsOpenFile(path, OS_FILE_WRITE, OS_SHARE_NONE, OS_OPEN_ALWAYS);
    if (file == nullptr) return;
    OsSeekFile(file, 0, OS_SEEK_END);
    if (log->midLine == 0) {
        char prefix[16];
        int elapsed = static_cast<int>(OsMultimediaTime() - log->startTime);
        int n = std::snprintf(prefix, sizeof prefix, "%d:", elapsed);
        OsWriteFile(file, prefix, n);
        if (log->indentLevel > 0) WriteTabs(file, log->indentLevel);
    }
    OsWriteFile(file, copy, static_cast<int64_t>(length));
    OsDebugOutput(copy);
    log->midLine = copy[length - 1] != '\n';
    OsCloseFile(file);
}

int WriteLog(const char* text) {
    if (text == nullptr || text[0] == '\0') return -1;
    size_t length = std::strlen(text);
    size_t copySize = length * 2 + 1;
    char stackCopy[LOG_STACK_TEXT * 2 + 1];
    char* copy = stackCopy;
    if (length > LOG_STACK_TEXT) {
        if (copySize > 0x7FFFFFFF) return -1;
        copy = static_cast<char*>(TrackedAlloc(static_cast<int>(copySize), nullptr, -1));
        if (copy == nullptr) return -1;
    }
    size_t copyLength = ConvertLineEnds(text, copy);
    AppendToLogFile(copy, copyLength);
    if (copy != stackCopy) TrackedFree(copy);
    return -1;
}

int FormatLogText(char* buffer, size_t size, const char* format, va_list args) {
    int n = std::vsnprintf(buffer, size, format, args);
    if (n < 0) buffer[0] = '\0';
    if (n >= static_cast<int>(size)) TrimShiftJisTail(buffer);
    return static_cast<int>(std::strlen(buffer));
}

int WriteLogFormat(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // One byte stays free for the line feed, so an overlong text is cut but
    // still ends its line.
    int n = FormatLogText(buffer, sizeof buffer - 1, format, args);
    va_end(args);
    buffer[n] = '\n';
    buffer[n + 1] = '\0';
    return WriteLog(buffer);
}

int LogIndent(void) {
    ++g_System.log.indentLevel;
    return 0;
}

int LogOutdent(void) {
    if (g_System.log.indentLevel > 0) --g_System.log.indentLevel;
    return 0;
}
