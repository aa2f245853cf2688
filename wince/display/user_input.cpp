// A person's hand on the device, as posted messages.
#include "user_input.h"

#include "control_states.h"
#include "controls_internal.h"
#include "window.h"

namespace wince::display::input {

using wince::user::Window;
using wince::user::WindowSystem;

// Drives windows by posting messages, so the acting functions return before the target has handled
// anything, and a press stays ahead of its release in the queue. The questions (whyUnreachable,
// takesText, handled, keyboardTarget) read the window layer under its lock instead. This overload
// expects the caller to hold that lock; it climbs from the window through its parents and reports
// the nearest obstacle.
std::string whyUnreachable(WindowSystem& system, const Window& window)
{
    for (const Window* w = &window; w; w = w->isChild() ? system.find(w->parent) : nullptr) {
        if (w->destroying)
            return "the window is being destroyed";
        if (!(w->style & WS_VISIBLE))
            return w == &window ? "the window is not visible" : "the window it lies in is not visible";
        if (w->style & WS_DISABLED)
            return w == &window ? "the window is disabled" : "the window it lies in is disabled";
    }
    return {};
}

// Takes the lock itself and keeps it for both the lookup and the climb, so the window cannot
// vanish between them.
std::string whyUnreachable(HWND hwnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(hwnd);
    return window ? whyUnreachable(system, *window) : "the window is gone";
}

void press(HWND control, POINT at)
{
    // MAKELPARAM packs x into the low 16 bits and y into the high 16.
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
}

void release(HWND control, POINT at)
{
    PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

void tap(HWND control, POINT at)
{
    press(control, at);
    release(control, at);
}

void cancelPress(HWND control)
{
    PostMessageW(control, BM_SETSTATE, FALSE, 0);
}

namespace {
RECT clientOf(HWND control)
{
    RECT client {};
    GetClientRect(control, &client);
    return client;
}
} // namespace

void tapCentre(HWND control)
{
    RECT client = clientOf(control);
    tap(control, POINT { client.right / 2, client.bottom / 2 });
}

void tapEnd(HWND control)
{
    RECT client = clientOf(control);
    // The right edge lies just outside the client area, so a width of 100 gives x = 99; an empty
    // area gives 0, not -1.
    tap(control, POINT { std::max<LONG>(client.right - 1, 0), 1 });
}

void tapItem(HWND list, int index)
{
    PostMessageW(list, wince::user::WM_WINCE_TAPITEM, static_cast<WPARAM>(index), 0);
}

void type(HWND control, std::u16string_view text)
{
    // One message per UTF-16 unit, so a character outside the basic plane arrives as two.
    for (char16_t c : text)
        PostMessageW(control, WM_CHAR, c, 1);
}

void key(HWND target, UINT virtualKey, bool down)
{
    // The low 1 is the repeat count; a key going up also sets bits 30 and 31, for a key that was
    // down and is being released.
    PostMessageW(target, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, down ? 1 : 0xC0000001);
}

void character(HWND target, char16_t c)
{
    PostMessageW(target, WM_CHAR, c, 1);
}

void close(HWND window)
{
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void captionOk(HWND window)
{
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void scrollTo(HWND list, int top)
{
    // Clamped before the cast, which would turn a negative line into a huge WPARAM.
    PostMessageW(list, wince::user::WM_WINCE_SCROLLTO, static_cast<WPARAM>(std::max(top, 0)), 0);
}

void dropDown(HWND combo, bool open)
{
    PostMessageW(combo, CB_SHOWDROPDOWN, open ? TRUE : FALSE, 0);
}

bool takesText(HWND window)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* w = system.find(window);
    return w && w->state<wince::user::EditState>() != nullptr;
}

bool handled(HWND window)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* w = system.find(window);
    // A window without a queue counts as handled, so a caller that polls is not kept waiting.
    if (!w || !w->queue)
        return true;
    // Looks only at messages still queued: one already taken but still being processed no longer
    // counts.
    for (const MSG& msg : w->queue->posted)
        if (msg.hwnd == window)
            return false;
    return true;
}

HWND keyboardTarget()
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* top = system.find(system.foreground);
    if (!top)
        return nullptr;
    HWND focus = top->queue ? top->queue->focus : nullptr;
    // The climb passes through child windows only, so a focus in another top-level window never
    // reaches top, and the foreground window is returned.
    for (Window* w = system.find(focus); w; w = w->isChild() ? system.find(w->parent) : nullptr)
        if (w == top)
            return focus;
    return top->hwnd;
}

} // namespace wince::display::input
