// The simulated media player's window and thread.
#include "media_player.h"

#include <future>
#include <thread>

namespace media {

namespace {

constexpr const char16_t* kClassName = u"SimMediaPlayer";
// A thread message that asks the player to move its window (lParam: the request).
constexpr UINT kMoveRequest = WM_APP + 0x3A0;
// Enough for any test; past it the oldest messages are dropped, with a debug line.
constexpr size_t kMostMessages = 65536;

struct MoveRequest {
    Geometry geometry;
    std::promise<bool> done;
};

} // namespace

struct StartSignal {
    std::promise<HWND> window;
};

std::shared_ptr<MediaPlayer> MediaPlayer::start(const std::u16string& title, const std::optional<Geometry>& geometry,
                                                std::string& error)
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSW cls {};
        cls.lpfnWndProc = &MediaPlayer::windowProc;
        cls.lpszClassName = kClassName;
        RegisterClassW(&cls);
    });
    std::shared_ptr<MediaPlayer> player(new MediaPlayer(title));
    auto signal = std::make_shared<StartSignal>();
    auto created = signal->window.get_future();
    std::promise<DWORD> threadId;
    auto threadReady = threadId.get_future();
    // The thread borrows the player: whoever holds the player last joins the thread.
    MediaPlayer* self = player.get();
    player->m_runner = std::thread([self, geometry, signal, &threadId] {
        threadId.set_value(GetCurrentThreadId());
        self->run(geometry, signal);
    });
    player->m_thread = threadReady.get();
    player->m_hwnd = created.get();
    if (!player->m_hwnd) {
        error = "the player's window cannot be made";
        return nullptr;
    }
    return player;
}

MediaPlayer::~MediaPlayer()
{
    stop();
}

void MediaPlayer::run(std::optional<Geometry> geometry, std::shared_ptr<StartSignal> signal)
{
    int x = CW_USEDEFAULT, y = 0, width = CW_USEDEFAULT, height = 0;
    if (geometry) {
        x = geometry->left;
        y = geometry->top;
        width = geometry->right - geometry->left;
        height = geometry->bottom - geometry->top;
    }
    HWND hwnd = CreateWindowExW(0, kClassName, m_title.c_str(), WS_POPUP, x, y, width, height, nullptr, nullptr,
                                nullptr, nullptr);
    if (!hwnd) {
        {
            std::lock_guard guard(m_lock);
            m_ended = true;
        }
        signal->window.set_value(nullptr);
        return;
    }
    ShowWindow(hwnd, SW_SHOWNA); // a player running behind the program in front
    // From here on the window records what it receives.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    signal->window.set_value(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == kMoveRequest) {
            auto* request = reinterpret_cast<MoveRequest*>(msg.lParam);
            const Geometry& g = request->geometry;
            m_moving = true;
            BOOL moved = SetWindowPos(hwnd, nullptr, g.left, g.top, g.right - g.left, g.bottom - g.top,
                                      SWP_NOZORDER | SWP_NOACTIVATE);
            m_moving = false;
            request->done.set_value(moved != FALSE);
            delete request;
            continue;
        }
        m_dispatching = &msg;
        DispatchMessageW(&msg);
        m_dispatching = nullptr;
    }
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    {
        std::lock_guard guard(m_lock);
        m_ended = true;
    }
    // Moves asked for before the end are answered, so nobody waits for them.
    while (PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), kMoveRequest, kMoveRequest, PM_REMOVE)) {
        auto* request = reinterpret_cast<MoveRequest*>(msg.lParam);
        request->done.set_value(false);
        delete request;
    }
}

LRESULT CALLBACK MediaPlayer::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* player = reinterpret_cast<MediaPlayer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
        player->record(message, wParam, lParam);
    if (message == WM_DESTROY)
        PostQuitMessage(0); // a player closed by someone ends like a program
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void MediaPlayer::record(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_moving)
        return;
    const bool posted = m_dispatching && m_dispatching->message == message && m_dispatching->wParam == wParam
        && m_dispatching->lParam == lParam;
    std::lock_guard guard(m_lock);
    if (m_messages.size() == kMostMessages) {
        m_messages.erase(m_messages.begin());
        if (m_dropped++ == 0)
            OutputDebugStringW(u"media: a player's record is full; its oldest messages are dropped\r\n");
    }
    m_messages.push_back(ReceivedMessage { message, wParam, lParam, posted });
}

void MediaPlayer::stop()
{
    {
        std::lock_guard guard(m_lock);
        if (!m_ended)
            PostThreadMessageW(m_thread, WM_QUIT, 0, 0);
    }
    if (m_runner.joinable())
        m_runner.join();
}

bool MediaPlayer::move(const Geometry& geometry)
{
    // The player's thread answers the request and deletes it, at the latest when it ends.
    auto* request = new MoveRequest { geometry, {} };
    auto done = request->done.get_future();
    {
        std::lock_guard guard(m_lock);
        if (m_ended || !PostThreadMessageW(m_thread, kMoveRequest, 0, reinterpret_cast<LPARAM>(request))) {
            delete request;
            return false;
        }
    }
    return done.get();
}

std::vector<ReceivedMessage> MediaPlayer::messages() const
{
    std::lock_guard guard(m_lock);
    return m_messages;
}

void MediaPlayer::clear()
{
    std::lock_guard guard(m_lock);
    m_messages.clear();
}

bool MediaPlayer::running() const
{
    std::lock_guard guard(m_lock);
    return !m_ended;
}

} // namespace media
