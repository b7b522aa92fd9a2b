// The display's events, as the messages Windows would give: the close button
// posts WM_CLOSE, a termination request (SIGTERM, SIGINT) posts WM_CLOSE to
// every window, focus changes send WM_ACTIVATEAPP and WM_ACTIVATE, moves
// and resizes send WM_MOVE and WM_SIZE, exposure makes the client area due
// for WM_PAINT, keys update the key tables and post WM_KEYDOWN / WM_KEYUP,
// the mouse updates its record and posts its messages.
#include <SDL2/SDL.h>

#include "platform/window/message_queue.h"
#include "platform/window/mouse_state.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_system.h"

static void OnMoved(OsWindow* window, int clientLeft, int clientTop) {
    WindowSystemLock();
    OsRect client;
    ClientRectOnScreen(window, &client);
    int dx = clientLeft - client.left, dy = clientTop - client.top;
    window->windowRect.left += dx;
    window->windowRect.right += dx;
    window->windowRect.top += dy;
    window->windowRect.bottom += dy;
    WindowSystemUnlock();
    if (window->reported) ReportClientChange(window, 0);
}

static void OnResized(OsWindow* window, int clientWidth, int clientHeight) {
    WindowSystemLock();
    OsRect client;
    ClientRectOnScreen(window, &client);
    int grewOrShrank = client.right - client.left != clientWidth || client.bottom - client.top != clientHeight;
    window->windowRect.right += clientWidth - (client.right - client.left);
    window->windowRect.bottom += clientHeight - (client.bottom - client.top);
    uint32_t classStyle = g_windowSystem.classes[window->classIndex].style;
    WindowSystemUnlock();
    if (grewOrShrank && (classStyle & (CS_HREDRAW | CS_VREDRAW))) OsInvalidateRect(window, nullptr, 1);
    if (window->reported) ReportClientChange(window, 0);
}

static void OnMinimizedOrRestored(OsWindow* window, int minimized) {
    WindowSystemLock();
    int was = (window->style & WS_MINIMIZE) != 0;
    if (minimized) {
        window->style |= WS_MINIMIZE;
    } else {
        window->style &= ~(uint32_t)WS_MINIMIZE;
    }
    WindowSystemUnlock();
    if (was == minimized) return;
    if (!minimized) OsInvalidateRect(window, nullptr, 1);
    ReportClientChange(window, 1);
}

static void OnWindowEvent(const SDL_WindowEvent* event) {
    OsWindow* window = WindowFromSdlId(event->windowID);
    if (window == nullptr) return;
    switch (event->event) {
    case SDL_WINDOWEVENT_CLOSE: OsPostMessage(window, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: ActivateWindow(window); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (g_windowSystem.activeWindow == window) DeactivateApplication();
        break;
    case SDL_WINDOWEVENT_MOVED: OnMoved(window, event->data1, event->data2); break;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: OnResized(window, event->data1, event->data2); break;
    case SDL_WINDOWEVENT_MINIMIZED: OnMinimizedOrRestored(window, 1); break;
    case SDL_WINDOWEVENT_RESTORED: OnMinimizedOrRestored(window, 0); break;
    case SDL_WINDOWEVENT_EXPOSED: OsInvalidateRect(window, nullptr, 1); break;
    default: break;
    }
}

// Key messages carry the plain shift, control and alt keys, not their left
// and right variants.
static int MessageVirtualKey(int virtualKey) {
    if (virtualKey == 0xA0 || virtualKey == 0xA1) return 0x10;
    if (virtualKey == 0xA2 || virtualKey == 0xA3) return 0x11;
    if (virtualKey == 0xA4 || virtualKey == 0xA5) return 0x12;
    return virtualKey;
}

static void OnKey(const SDL_KeyboardEvent* event) {
    int down = event->type == SDL_KEYDOWN;
    // Without the keyboard focus no key press is the program's; a release
    // always counts, so no key stays down.
    if (down && LiveWindow(g_windowSystem.activeWindow) == nullptr) return;
    UpdateKeyTables(event->keysym.scancode, down);
    int virtualKey = MessageVirtualKey(VirtualKeyOfScancode(event->keysym.scancode));
    OsWindow* window = WindowFromSdlId(event->windowID);
    if (window == nullptr) window = LiveWindow(g_windowSystem.activeWindow);
    if (window == nullptr || virtualKey == 0) return;
    int scanCode = ScanCodeOfScancode(event->keysym.scancode);
    // With alt held (and for F10) the keys are system keys, which is how
    // Alt+F4 reaches the default handling.
    int altDown = (g_windowSystem.virtualKeys[0x12] & 0x80) != 0;
    int system = altDown || virtualKey == 0x79;
    uint32_t lParam = 1u | ((uint32_t)(scanCode & 0x7F) << 16);
    if (scanCode & 0x80) lParam |= 1u << 24;
    if (altDown) lParam |= 1u << 29;
    if (!down || event->repeat) lParam |= 1u << 30;
    if (!down) lParam |= 1u << 31;
    uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    OsPostMessage(window, message, (OsWParam)virtualKey, (OsLParam)lParam);
}

// Windows keeps a single pending WM_MOUSEMOVE: a newer position replaces it.
static void PostMouseMove(OsWindow* window, int x, int y) {
    OsLParam position = OsMakeLParam(x, y);
    WindowSystemLock();
    OsMessageQueue* queue = QueueOfThread(window->threadId, 1);
    if (queue != nullptr && queue->count > 0) {
        OsMessage* last = &queue->ring[(queue->head + queue->count - 1) % OS_QUEUE_LENGTH];
        if (last->window == window && last->message == WM_MOUSEMOVE) {
            last->lParam = position;
            WindowSystemUnlock();
            return;
        }
    }
    QueueAppend(queue, window, WM_MOUSEMOVE, 0, position);
    WindowSystemUnlock();
}

static uint32_t MouseButtonBit(int sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return OS_MOUSE_LEFT;
    case SDL_BUTTON_RIGHT:
        return OS_MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE:
        return OS_MOUSE_MIDDLE;
    case SDL_BUTTON_X1:
        return OS_MOUSE_X1;
    case SDL_BUTTON_X2:
        return OS_MOUSE_X2;
    default:
        return 0;
    }
}

static void OnMouseButton(const SDL_MouseButtonEvent* event) {
    int down = event->type == SDL_MOUSEBUTTONDOWN;
    // A release counts wherever it happens, so no button stays down.
    OsWindow* window = WindowFromSdlId(event->windowID);
    if (window != nullptr || !down) UpdateMouseButton(MouseButtonBit(event->button), down);
    if (window == nullptr) return;
    UpdateMousePosition(window, event->x, event->y, 0, 0);
    uint32_t message;
    switch (event->button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    OsPostMessage(window, message, 0, OsMakeLParam(event->x, event->y));
}

static void OnMouseWheel(const SDL_MouseWheelEvent* event) {
    if (WindowFromSdlId(event->windowID) == nullptr) return;
    AddMouseWheel(event->direction == SDL_MOUSEWHEEL_FLIPPED ? -event->y : event->y);
}

static void CloseEveryWindow(void) {
    for (int i = 0; i < OS_MAX_WINDOWS; ++i) {
        if (g_windowSystem.windows[i].live) OsPostMessage(&g_windowSystem.windows[i], WM_CLOSE, 0, 0);
    }
}

static void TranslateEvent(const SDL_Event* event) {
    switch (event->type) {
    case SDL_QUIT: CloseEveryWindow(); break;
    case SDL_WINDOWEVENT: OnWindowEvent(&event->window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(&event->key); break;
    case SDL_MOUSEMOTION: {
        OsWindow* window = WindowFromSdlId(event->motion.windowID);
        if (window == nullptr) break;
        UpdateMousePosition(window, event->motion.x, event->motion.y, event->motion.xrel, event->motion.yrel);
        PostMouseMove(window, event->motion.x, event->motion.y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnMouseButton(&event->button); break;
    case SDL_MOUSEWHEEL:
        OnMouseWheel(&event->wheel);
        break;
    default: break;
    }
}

// Joystick, game controller and sensor events are left in SDL's queue for
// the input devices, which take them out through OsSetInputEventDrain.
static const Uint32 s_ranges[][2] = {
    {SDL_FIRSTEVENT, SDL_JOYAXISMOTION - 1},
    {SDL_FINGERDOWN, SDL_SENSORUPDATE - 1},
    {SDL_SENSORUPDATE + 1, SDL_LASTEVENT},
};

static void (*s_inputEventDrain)(void);

void OsSetInputEventDrain(void (*drain)(void)) { s_inputEventDrain = drain; }

void PumpSystemEvents(void) {
    SDL_PumpEvents();
    for (const auto& range : s_ranges) {
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, range[0], range[1]) == 1) TranslateEvent(&event);
    }
    if (s_inputEventDrain != nullptr) s_inputEventDrain();
}
