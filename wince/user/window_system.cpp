// The window table, the thread queues and their lifetime.
#include "window.h"
#include "window_activation.h"
#include "window_changes.h"
#include "window_table.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>

namespace wince::user {

WindowSystem::WindowSystem()
{
    // The object is handed over by reference because the static in get() is still being
    // initialized here; calling get() from the registration would enter that initialization again.
    registerBuiltinClasses(*this);
}

WindowSystem& WindowSystem::get()
{
    // Never destroyed: exit handlers and threads still running at exit may use it.
    static WindowSystem* system = new WindowSystem;
    return *system;
}

Window* WindowSystem::find(HWND hwnd) const
{
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}

// Returns a shared owner, so the Window stays in memory after the lock is released even if it is
// erased from the table. The raw pointer from find gives no such guarantee once the lock is gone.
std::shared_ptr<Window> WindowSystem::findShared(HWND hwnd) const
{
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second;
}

Window* WindowSystem::lookup(HWND hwnd) const
{
    Window* window = find(hwnd);
    if (!window) {
        if (isForeignHandle(hwnd))
            reportForeignHandle(hwnd);
        // Set after the report, so this is the last error the caller sees for a foreign handle as
        // well as for one that is simply unknown.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return window;
}

namespace {
// Removes the windows of a thread that ended and releases whoever waits on its queue.
// Deviation: Windows destroys such windows with WM_DESTROY on the dying thread; here
// they vanish without messages, since the thread's own objects are already gone.
void endQueue(const std::shared_ptr<ThreadQueue>& queue)
{
    auto& system = WindowSystem::get();
    std::vector<HWND> removed;
    {
        std::lock_guard guard(system.lock);
        queue->alive = false;
        // Each sender waits for `done`, and this thread will handle no more messages, so the
        // pending ones are completed with result 0. The wake-up goes to the sender's own queue,
        // since a thread waits only on its own `wake`.
        for (auto& sent : queue->incoming) {
            sent->done = true;
            sent->result = 0;
            sent->sender->wake.notify_all();
        }
        queue->incoming.clear();
        queue->posted.clear();
        // The foreground window goes with its thread: activation is handed on as for a
        // destroyed window, to none of the thread's windows.
        if (Window* front = system.find(system.foreground); front && front->thread == queue->tid) {
            for (auto& entry : system.windows)
                if (entry.second->thread == queue->tid)
                    entry.second->destroying = true;
            activateNextLocked(system, front->hwnd);
        }
        // The handles are copied before the erase because the change reports below run when the
        // table no longer holds these windows.
        for (auto it = system.windows.begin(); it != system.windows.end();) {
            if (it->second->thread == queue->tid) {
                removed.push_back(it->second->hwnd);
                it = system.windows.erase(it);
            } else {
                ++it;
            }
        }
        // Must follow the erase loop: a handle counts as stale once find no longer knows it, which
        // prunes both the child lists of surviving windows and the top-level order.
        for (auto& [handle, window] : system.windows) {
            (void)handle;
            std::erase_if(window->children, [&](HWND child) { return !system.find(child); });
        }
        std::erase_if(system.topLevel, [&](HWND top) { return !system.find(top); });
        system.queues.erase(queue->tid);
        system.bump();
    }
    if (queue->wakeEvent)
        CloseHandle(queue->wakeEvent);
    for (HWND hwnd : removed)
        reportChange(hwnd, Change::Destroyed);
}

struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    // Runs at thread exit through the thread_local below. A thread that never asked for its queue
    // holds null here and has nothing to end.
    ~QueueHolder()
    {
        if (queue)
            endQueue(queue);
    }
};
thread_local QueueHolder t_queue;
} // namespace

std::shared_ptr<ThreadQueue> currentQueue()
{
    // The thread's own pointer is read without the lock; only the first call, which enters the
    // queue in the shared table, takes it.
    if (!t_queue.queue) {
        auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        system.queues[queue->tid] = queue;
        t_queue.queue = queue;
    }
    return t_queue.queue;
}

LRESULT callWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& system = WindowSystem::get();
    WNDPROC proc;
    {
        std::lock_guard guard(system.lock);
        Window* window = system.find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Copied under the lock and called after its release: the procedure may call back into
        // functions that take the same non-recursive mutex, which would deadlock if it were still
        // held.
        proc = window->proc;
        system.bump();
    }
    return proc(hwnd, message, wParam, lParam);
}

namespace {
thread_local int t_inSend = 0;
}

bool handleOneSent(ThreadQueue& queue, std::unique_lock<std::mutex>& held)
{
    if (queue.incoming.empty())
        return false;
    // The message is taken off the queue before the lock is released, so a nested call made by the
    // window procedure cannot handle it a second time. The shared pointer keeps it alive
    // meanwhile.
    auto sent = queue.incoming.front();
    queue.incoming.pop_front();
    held.unlock();
    // A counter instead of a flag, because handling can nest: an inner message takes it from 1 to
    // 2 and back, and the outer one still counts as in progress.
    ++t_inSend;
    LRESULT result = callWindow(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    --t_inSend;
    held.lock();
    sent->result = result;
    sent->done = true;
    sent->sender->wake.notify_all();
    return true;
}

bool inSentMessage()
{
    return t_inSend > 0;
}

namespace {
locale_t unicodeLocale()
{
    // Made once per process and kept. A failure is kept too, as a null locale, so the debug line
    // appears once and upperCase then leaves non-ASCII characters unchanged.
    static locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!l)
            wince::debug::append(u"user: no C.UTF-8 locale; list collation upper-cases ASCII only\r\n");
        return l;
    }();
    return locale;
}
} // namespace

// Simple (one-to-one) Unicode upper-casing of one UTF-16 unit; surrogates stay as they are.
char16_t upperCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if (c >= 0xD800 && c < 0xE000)
        return c;
    locale_t locale = unicodeLocale();
    if (!locale)
        return c;
    wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
    // A result that does not fit one UTF-16 unit is dropped in favour of the original character,
    // so the text never changes length.
    return upper < 0x10000 ? static_cast<char16_t>(upper) : c;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && upperCase(a[i]) != upperCase(b[i]))
            return false;
    return true;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    // The size test comes first, so that substr yields exactly the prefix's length. An empty
    // prefix matches every text.
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace wince::user
