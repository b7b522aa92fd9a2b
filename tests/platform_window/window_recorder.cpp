/*
 * Keeps one process-wide log of every message that reaches a "RecorderClass" window. RecorderProc
 * appends each message first, then lets the optional g_recorderHook answer, and otherwise falls
 * back to OsDefWindowProc. Tests register the class, create windows, clear Recorded(), act, and
 * then read back filtered lists. DispatchAll drains the posted queue so that queued messages also
 * reach the log.
 */
#include "window_recorder.h"

#include <gtest/gtest.h>

#include "platform/window/def_window_proc.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"

OsResult (*g_recorderHook)(OsWindow*, uint32_t, OsWParam, OsLParam, int* handled) = nullptr;

std::vector<RecordedMessage>& Recorded() {
    static std::vector<RecordedMessage> messages;
    return messages;
}

std::vector<RecordedMessage> RecordedOf(std::initializer_list<uint32_t> ids) {
    std::vector<RecordedMessage> out;
    for (const RecordedMessage& m : Recorded()) {
        // Each matching id pushes the message once, so an id listed twice duplicates it in the
        // result; the log's order is kept.
        for (uint32_t id : ids) {
            if (m.message == id) out.push_back(m);
        }
    }
    return out;
}

std::vector<uint32_t> RecordedIds(std::initializer_list<uint32_t> ids) {
    std::vector<uint32_t> out;
    for (const RecordedMessage& m : RecordedOf(ids)) out.push_back(m.message);
    return out;
}

static OsResult RecorderProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    // Recording comes before the hook, so messages the hook handles still appear in the log.
    Recorded().push_back({window, message, wParam, lParam});
    if (g_recorderHook != nullptr) {
        int handled = 0;
        OsResult result = g_recorderHook(window, message, wParam, lParam, &handled);
        if (handled) return result;
    }
    return OsDefWindowProc(window, message, wParam, lParam);
}

void RegisterRecorderClass(void) {
    OsWindowClass windowClass = {CS_HREDRAW | CS_VREDRAW, RecorderProc, nullptr, IDC_ARROW, NULL_BRUSH, "RecorderClass"};
    ASSERT_NE(OsRegisterClass(&windowClass), 0);
}

OsWindow* CreateRecorderWindow(int x, int y, int width, int height) {
    return OsCreateWindowEx(0x300, "RecorderClass", "Recorder", 0x80CA0000u, x, y, width, height, nullptr);
}

int DispatchAll(void) {
    int count = 0;
    OsMessage message;
    // The count cap bounds the loop if dispatching keeps posting new messages.
    while (OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE) && count < 10000) {
        OsDispatchMessage(&message);
        ++count;
    }
    return count;
}
