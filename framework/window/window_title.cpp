// SetMainWindowTitle: the title is kept in the settings as UTF-8, so that a
// title set before InitLibrary names the window start-up makes (and, as
// always, its class when none is set), and a later encoding change cannot
// misread it. A window that exists shows it at once.
#include "framework/window/window_title.h"

#include <cstring>

#include "framework/core/system_state.h"
#include "framework/core/text_encoding.h"
#include "framework/diag/log.h"
#include "platform/window/window.h"

static int Refuse(const char* message) { return IsLibraryRunning() ? WriteLog(message) : -1; }

int SetMainWindowTitle(const char* title) {
    if (title == nullptr) return Refuse("ウインドウタイトルの文字列のアドレスが無効です\n");
    StartupSettings* settings = &g_System.settings;
    char utf8[sizeof settings->title];
    if (TextToUtf8(title, utf8, sizeof utf8) < 0) return Refuse("ウインドウタイトルの文字列が長すぎます\n");
    memcpy(settings->title, utf8, sizeof utf8);
    if (g_System.window.mainWindow != nullptr) OsSetWindowTextUtf8(g_System.window.mainWindow, settings->title);
    return 0;
}
