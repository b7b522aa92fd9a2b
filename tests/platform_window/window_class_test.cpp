/*
 * Checks window class registration by name and module. A name registers only once, and it cannot
 * be unregistered while a window uses it or by another module. Once removed, it can be registered
 * again. Invalid class records are rejected. OsFindWindow finds only live windows of a class, with
 * an optional title.
 */
#include <gtest/gtest.h>

#include "platform/window/message_queue.h"
#include "platform/window/module_facts.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"
#include "window_recorder.h"

// A procedure that returns 0 for every message, which is enough for a class to be accepted.
static OsResult PlainProc(OsWindow*, uint32_t, OsWParam, OsLParam) { return 0; }

TEST(WindowClass, RegisterOnceUnregisterWhenUnused) {
    OsWindowClass windowClass = {3, PlainProc, OsGetModuleHandle(), IDC_ARROW, NULL_BRUSH, "Z123987V"};
    ASSERT_NE(OsRegisterClass(&windowClass), 0);
    // A second registration under the same name fails with 0.
    EXPECT_EQ(OsRegisterClass(&windowClass), 0);
    OsWindow* window = OsCreateWindowEx(0, "Z123987V", "Zavik", 0x80CA0000u, 0, 0, 100, 100, OsGetModuleHandle());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(OsUnregisterClass("Z123987V", OsGetModuleHandle()), 0);   // a window still uses it
    OsDestroyWindow(window);
    EXPECT_EQ(OsUnregisterClass("Z123987V", nullptr), 0);   // another module's class
    EXPECT_EQ(OsUnregisterClass("Z123987V", OsGetModuleHandle()), 1);
    // Once removed, unregistering again fails, and the name is free to register anew.
    EXPECT_EQ(OsUnregisterClass("Z123987V", OsGetModuleHandle()), 0);
    EXPECT_NE(OsRegisterClass(&windowClass), 0);
}

TEST(WindowClass, BadClasses) {
    // Each record below differs in one field: an empty name, a null name, a 300-character name or
    // a null procedure. Each of them, and a null record, returns 0.
    OsWindowClass windowClass = {0, PlainProc, nullptr, 0, NULL_BRUSH, ""};
    EXPECT_EQ(OsRegisterClass(&windowClass), 0);
    windowClass.className = nullptr;
    EXPECT_EQ(OsRegisterClass(&windowClass), 0);
    std::string longName(300, 'x');
    windowClass.className = longName.c_str();
    EXPECT_EQ(OsRegisterClass(&windowClass), 0);
    windowClass.className = "NoProc";
    windowClass.procedure = nullptr;
    EXPECT_EQ(OsRegisterClass(&windowClass), 0);
    EXPECT_EQ(OsRegisterClass(nullptr), 0);
}

TEST(WindowClass, FindWindowLooksAtWindowsOfTheClass) {
    OsWindowClass windowClass = {0, PlainProc, nullptr, 0, NULL_BRUSH, "Finder"};
    ASSERT_NE(OsRegisterClass(&windowClass), 0);
    // Registered but without a window: nothing to find.
    EXPECT_EQ(OsFindWindow("Finder", nullptr), nullptr);
    OsWindow* window = OsCreateWindowEx(0, "Finder", "タイトル", 0, 0, 0, 10, 10, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(OsFindWindow("Finder", nullptr), window);
    EXPECT_EQ(OsFindWindow("Finder", "タイトル"), window);
    // A null title matches any window of the class, while a different title or a class with no
    // windows finds nothing.
    EXPECT_EQ(OsFindWindow("Finder", "other"), nullptr);
    EXPECT_EQ(OsFindWindow("Other", nullptr), nullptr);
    OsDestroyWindow(window);
    // Destroyed windows are no longer found.
    EXPECT_EQ(OsFindWindow("Finder", nullptr), nullptr);
}

TEST(ModuleFacts, HandleAndCodePage) {
    EXPECT_NE(OsGetModuleHandle(), nullptr);
    // The module handle is the same on each call.
    EXPECT_EQ(OsGetModuleHandle(), OsGetModuleHandle());
    EXPECT_EQ(OsGetOemCodePage(), 932);
}
