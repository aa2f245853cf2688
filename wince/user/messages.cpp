// Posting, sending and retrieving messages.
#include "window.h"

#include <wince/user/platform.h>
#include "window_table.h"

#include <algorithm>

namespace wince::user {
namespace {

bool isDescendant(WindowSystem& system, HWND ancestor, HWND hwnd)
{
    for (Window* w = system.find(hwnd); w; w = w->isChild() ? system.find(w->parent) : nullptr)
        if (w->hwnd == ancestor)
            return true;
    return false;
}

bool passesFilter(WindowSystem& system, const MSG& msg, HWND hwnd, UINT low, UINT high)
{
    if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
        if (msg.hwnd)
            return false;
    } else if (hwnd && !isDescendant(system, hwnd, msg.hwnd)) {
        return false;
    }
    if (low == 0 && high == 0)
        return true;
    return msg.message >= low && msg.message <= high;
}

bool quitPasses(UINT low, UINT high)
{
    return (low == 0 && high == 0) || (WM_QUIT >= low && WM_QUIT <= high);
}

bool postTo(WindowSystem& system, ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!queue.alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    MSG msg {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    queue.posted.push_back(msg);
    queue.wake.notify_all();
    wakeForInput(queue, inputKindOf(message));
    system.bump();
    return true;
}

// Looks for a message; `wait` blocks until one arrives. Returns 1 for a message, 0 for
// WM_QUIT, -1 when nothing is there and not waiting.
int retrieve(LPMSG out, HWND hwnd, UINT low, UINT high, bool remove, bool wait)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::unique_lock held(system.lock);
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !system.find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -2;
    }
    for (;;) {
        while (handleOneSent(*queue, held)) {
        }
        auto it = std::find_if(queue->posted.begin(), queue->posted.end(),
                               [&](const MSG& m) { return passesFilter(system, m, hwnd, low, high); });
        if (it != queue->posted.end()) {
            *out = *it;
            if (remove)
                queue->posted.erase(it);
            queue->last = *out;
            system.bump();
            return out->message == WM_QUIT ? 0 : 1;
        }
        if (queue->quit && quitPasses(low, high)) {
            *out = MSG {};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(queue->quitCode);
            if (remove)
                queue->quit = false;
            system.bump();
            return 0;
        }
        if (!wait)
            return -1;
        queue->waiting = true;
        queue->wake.wait(held);
        queue->waiting = false;
    }
}

} // namespace
} // namespace wince::user

using namespace wince::user;

// PostMessageW: null posts a thread message to the calling thread; HWND_BROADCAST reaches
// every top-level window of this process, visible or not, enabled or not; a window of a
// thread that has ended no longer exists. Deviation: another process's windows are not
// reached (a broadcast leaves them out, a post to one fails with
// ERROR_INVALID_WINDOW_HANDLE and a debug line).
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto& system = WindowSystem::get();
    if (!hWnd) {
        auto queue = currentQueue();
        std::lock_guard guard(system.lock);
        return postTo(system, *queue, nullptr, Msg, wParam, lParam);
    }
    std::lock_guard guard(system.lock);
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : system.topLevel)
            if (Window* w = system.find(top))
                postTo(system, *w->queue, top, Msg, wParam, lParam);
        return TRUE;
    }
    Window* window = system.lookup(hWnd);
    if (!window)
        return FALSE;
    return postTo(system, *window->queue, hWnd, Msg, wParam, lParam);
}

// PostThreadMessageW: a thread message (no window) to that thread's queue.
// ERROR_INVALID_THREAD_ID when the thread has no message queue (it gets one with its
// first window or message call) or has ended.
BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    auto it = system.queues.find(idThread);
    if (it == system.queues.end()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return postTo(system, *it->second, nullptr, Msg, wParam, lParam);
}

// SendMessageW: on the owner thread a direct call. From another thread the message
// waits in the owner's queue until the owner retrieves messages; meanwhile the sender
// handles messages sent to its own windows, so a send back cannot deadlock. Returns 0
// when the window or its thread goes away first. Deviation: a broadcast reaches this
// process's windows only, and a send to another process's window fails (0, with
// ERROR_INVALID_WINDOW_HANDLE and a debug line).
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto& system = WindowSystem::get();
    if (hWnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            std::lock_guard guard(system.lock);
            targets = system.topLevel;
        }
        for (HWND top : targets)
            SendMessageW(top, Msg, wParam, lParam);
        return 0;
    }
    const DWORD self = GetCurrentThreadId();
    std::shared_ptr<ThreadQueue> target;
    {
        std::lock_guard guard(system.lock);
        Window* window = system.lookup(hWnd);
        if (!window)
            return 0;
        if (window->thread != self)
            target = window->queue;
    }
    if (!target)
        return callWindow(hWnd, Msg, wParam, lParam);

    auto own = currentQueue();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hWnd;
    sent->message = Msg;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = own;
    std::unique_lock held(system.lock);
    if (!target->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    target->incoming.push_back(sent);
    target->wake.notify_all();
    wakeForInput(*target, QS_SENDMESSAGE);
    system.bump();
    while (!sent->done) {
        if (!handleOneSent(*own, held))
            own->wake.wait(held);
    }
    return sent->result;
}

// GetMessageW: handles the messages other threads sent, then returns the first posted
// message that passes the filter (hWnd: that window and its children; (HWND)-1: thread
// messages only; a range of 0, 0: every message), waiting until one comes. FALSE for
// WM_QUIT once no other posted message is left; -1 for no MSG (ERROR_INVALID_PARAMETER)
// or a window filter that does not exist (ERROR_INVALID_WINDOW_HANDLE).
BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    int got = retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true);
    return got == -2 ? -1 : got;
}

// PeekMessageW: handles sent messages, then reports the first matching posted message
// (WM_QUIT included), removing it with PM_REMOVE.
BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int got = retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0, false);
    return got >= 0 ? TRUE : FALSE;
}

// WaitMessage: returns when the calling thread's queue holds a posted message or a quit;
// messages other threads send are handled while it waits.
BOOL WaitMessage(void)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::unique_lock held(system.lock);
    for (;;) {
        while (handleOneSent(*queue, held)) {
        }
        if (!queue->posted.empty() || queue->quit)
            return TRUE;
        queue->waiting = true;
        queue->wake.wait(held);
        queue->waiting = false;
    }
}

// DispatchMessageW: calls the procedure of the message's window; thread messages (no
// window) are not dispatched. A window of another thread fails with ERROR_ACCESS_DENIED.
LRESULT DispatchMessageW(const MSG* lpMsg)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!lpMsg->hwnd)
        return 0;
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        Window* window = system.find(lpMsg->hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (window->thread != GetCurrentThreadId()) {
            wince::debug::append(u"DispatchMessageW: the window belongs to another thread\r\n");
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    return callWindow(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// TranslateMessage: WM_KEYDOWN of a character key posts its WM_CHAR to the same window
// and answers TRUE. Only digits, letters (as lower case), space, Return, Backspace,
// Escape and Tab are mapped: there is no keyboard layout.
BOOL TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg || lpMsg->message != WM_KEYDOWN)
        return FALSE;
    WPARAM key = lpMsg->wParam;
    char16_t ch = 0;
    if ((key >= '0' && key <= '9') || key == VK_SPACE || key == VK_RETURN || key == VK_BACK || key == VK_ESCAPE
        || key == VK_TAB)
        ch = static_cast<char16_t>(key);
    else if (key >= 'A' && key <= 'Z')
        ch = static_cast<char16_t>(key - 'A' + 'a');
    if (!ch)
        return FALSE;
    PostMessageW(lpMsg->hwnd, WM_CHAR, ch, lpMsg->lParam);
    return TRUE;
}

// PostQuitMessage: the quit is delivered after the posted messages already queued.
void PostQuitMessage(int nExitCode)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::lock_guard guard(system.lock);
    queue->quit = true;
    queue->quitCode = nExitCode;
    queue->wake.notify_all();
    wakeForInput(*queue, QS_POSTMESSAGE);
    system.bump();
}

// RegisterWindowMessageW: one number from 0xC000 up per name, compared without regard to
// case; the same name always gives the same number. Null or empty names fail with
// ERROR_INVALID_PARAMETER. Deviation: the numbers are this process's own, not shared
// across the device.
UINT RegisterWindowMessageW(LPCWSTR lpString)
{
    if (!lpString || !*lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string key(lpString);
    for (auto& c : key)
        c = upperCase(c);
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    auto [it, added] = system.registeredMessages.emplace(key, system.nextRegisteredMessage);
    if (added) {
        ++system.nextRegisteredMessage;
        system.registeredNames.emplace_back(lpString);
    }
    return it->second;
}

namespace wince::user {
std::u16string registeredMessageName(UINT message)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    if (message < 0xC000 || message - 0xC000 >= system.registeredNames.size())
        return {};
    return system.registeredNames[message - 0xC000];
}
} // namespace wince::user

// InSendMessage: TRUE while the calling thread handles a message sent by another thread.
BOOL InSendMessage(void)
{
    return inSentMessage() ? TRUE : FALSE;
}

// GetMessagePos: the cursor position of the last message retrieved. Deviation: messages
// carry no cursor position here (a tap's point is in its lParam), so this is 0.
DWORD GetMessagePos(void)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::lock_guard guard(system.lock);
    return static_cast<DWORD>(MAKELONG(queue->last.pt.x, queue->last.pt.y));
}

// GetMessageTime: the tick count (GetTickCount) at which the last message retrieved was
// posted; 0 before the first.
LONG GetMessageTime(void)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::lock_guard guard(system.lock);
    return static_cast<LONG>(queue->last.time);
}
