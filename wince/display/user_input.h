// A person's hand on the device: taps, typing, the close button and the caption's OK
// button, delivered as the messages a device posts to the windows, so that each runs
// later on the window's own thread in its own message loop. The automation commands
// (click, type, select, close) and the desktop window act through here alike; nothing
// here touches a control's state.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace wince::user {
struct Window;
class WindowSystem;
} // namespace wince::user

namespace wince::display::input {

// Why a person cannot reach the window now: it, or a window it lies in, is hidden or
// disabled; empty when it can. The first is under the window lock.
std::string whyUnreachable(wince::user::WindowSystem& system, const wince::user::Window& window);
std::string whyUnreachable(HWND hwnd);

// A press and a release at a point of the control's client area; a tap is both.
void press(HWND control, POINT at);
void release(HWND control, POINT at);
void tap(HWND control, POINT at);
// A press that slid off the control before its release: a button pops up unclicked.
void cancelPress(HWND control);
// A tap at the control's centre (what `click` does), or at its right end (what puts an
// edit's caret after its text, before `type`).
void tapCentre(HWND control);
void tapEnd(HWND control);
// A tap on item `index` of a list box, combo box or list view.
void tapItem(HWND list, int index);
// Characters typed into the control ('\b' erases the one before the caret).
void type(HWND control, std::u16string_view text);
// A key going down or up at the target, and the character it types (0: none).
void key(HWND target, UINT virtualKey, bool down);
void character(HWND target, char16_t c);
// The close button of a top-level window: WM_SYSCOMMAND SC_CLOSE.
void close(HWND window);
// The OK button in a window's caption: IDOK to the window.
void captionOk(HWND window);
// A list's scroll bar or the wheel: line `top` shown first.
void scrollTo(HWND list, int top);
// A combo box's list opened or closed by its arrow.
void dropDown(HWND combo, bool open);

// True for a window that takes typed text (an edit field).
bool takesText(HWND window);

// True once the window's thread has taken every message posted to the window (or the
// window is gone): a tap has moved the focus before the keys after it are routed.
bool handled(HWND window);

// Where typed keys go: the focus of the foreground window's thread when it lies in the
// foreground window, else the foreground window itself; null when there is none.
HWND keyboardTarget();

} // namespace wince::display::input
