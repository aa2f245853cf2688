// The process's window system: the window table, the per-thread message queues and the
// one lock that guards both. Internal to wince_user (user, display and automation code).
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace wince::user {

struct Window;
struct ThreadQueue;

// A message sent from one thread to a window of another; the sender waits for `done`.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

// One thread's message queue. Everything here is guarded by WindowSystem::lock, and
// `wake` is waited on only by the owning thread.
struct ThreadQueue {
    explicit ThreadQueue(DWORD id) : tid(id) {}
    const DWORD tid;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::condition_variable wake;
    bool quit = false;
    int quitCode = 0;
    // Blocked in GetMessage, WaitMessage or MsgWaitForMultipleObjects with nothing to handle.
    bool waiting = false;
    bool alive = true;
    int windowCount = 0;
    HWND active = nullptr;
    HWND focus = nullptr;
    MSG last {};
    // MsgWaitForMultipleObjects: the kinds of input the thread waits for now (0: not
    // waiting) and the event that ends its kernel wait (made on first use, closed with
    // the queue).
    DWORD wakeMask = 0;
    HANDLE wakeEvent = nullptr;
};

struct WindowClass {
    std::u16string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    HINSTANCE instance = nullptr;
    bool builtin = false;
};

class WindowSystem {
public:
    static WindowSystem& get();

    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    // Top-level windows, topmost first.
    std::vector<HWND> topLevel;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::vector<std::shared_ptr<const WindowClass>> classes;
    std::unordered_map<std::u16string, UINT> registeredMessages; // upper-cased names
    std::vector<std::u16string> registeredNames; // as first registered, from 0xC000 on
    UINT nextRegisteredMessage = 0xC000;
    HWND foreground = nullptr;
    uint64_t activationSerial = 0;
    // The low 32 bits of the next window handle (window_lifetime.cpp).
    uintptr_t nextHandle = 0x00010000;
    // Bumped by every post, send, dispatch and window change: `idle` waits for it to rest.
    std::atomic<uint64_t> activity { 0 };

    // Under `lock`.
    Window* find(HWND hwnd) const;
    // find, failing with ERROR_INVALID_WINDOW_HANDLE when the window does not exist.
    Window* lookup(HWND hwnd) const;
    std::shared_ptr<Window> findShared(HWND hwnd) const;
    // The class registry (window_class.cpp), case-insensitive by name.
    std::shared_ptr<const WindowClass> findClass(std::u16string_view name) const;
    void bump() { activity.fetch_add(1, std::memory_order_relaxed); }

private:
    WindowSystem();
};

// The built-in classes (BUTTON, EDIT, Dialog, ...), registered when the system is made.
void registerBuiltinClasses(WindowSystem& system);

// The calling thread's queue, created on first use; it ends with the thread, taking
// the thread's windows with it and releasing senders that wait on it.
std::shared_ptr<ThreadQueue> currentQueue();

// The QS_ kind of a posted message, and the wake-up of a thread in
// MsgWaitForMultipleObjects when input of a kind it waits for arrives (under `lock`).
DWORD inputKindOf(UINT message);
void wakeForInput(ThreadQueue& queue, DWORD kind);

// Calls the window's procedure (its current one) without the lock; 0 for a window that
// no longer exists.
LRESULT callWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Handles one message sent to the calling thread by another, if any (lock held on entry
// and on return, released around the call).
bool handleOneSent(ThreadQueue& queue, std::unique_lock<std::mutex>& held);
// True while the calling thread handles a message another thread sent.
bool inSentMessage();

// Case-insensitive comparison on simple upper-casing, for names and list searches.
char16_t upperCase(char16_t c);
bool equalsNoCase(std::u16string_view a, std::u16string_view b);
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);

} // namespace wince::user
