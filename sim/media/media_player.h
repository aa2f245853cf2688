// One simulated media player: a top-level window, on a thread of its own as a player
// program would have, that records every message it receives once it runs.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media_command.h"

namespace media {

struct ReceivedMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool posted = false; // from the queue (PostMessageW), else sent
};

class MediaPlayer {
public:
    // Starts the player's thread, which makes the window (the whole screen unless a
    // geometry is given) and shows it without taking the foreground. Null, with `error`,
    // when the window cannot be made.
    static std::shared_ptr<MediaPlayer> start(const std::u16string& title, const std::optional<Geometry>& geometry,
                                              std::string& error);
    // Stops the player: its thread is joined before it goes.
    ~MediaPlayer();

    // Destroys the window unless the player has ended on its own (closed by someone), and
    // returns once its thread has ended, thread-exit handlers included; the record stays
    // readable. Callers take turns (the peer's table lock).
    void stop();
    // Moves and sizes the window on its own thread; what that sends the window is not
    // recorded. False when the player has ended.
    bool move(const Geometry& geometry);

    std::vector<ReceivedMessage> messages() const;
    void clear();
    const std::u16string& title() const { return m_title; }
    HWND hwnd() const { return m_hwnd; }
    DWORD thread() const { return m_thread; }
    bool running() const;

private:
    explicit MediaPlayer(std::u16string title) : m_title(std::move(title)) {}
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void run(std::optional<Geometry> geometry, std::shared_ptr<struct StartSignal> signal);
    void record(UINT message, WPARAM wParam, LPARAM lParam);

    const std::u16string m_title;
    HWND m_hwnd = nullptr;  // set before start returns
    DWORD m_thread = 0;     // set before start returns
    // Joined, never detached: every end of the player is waited for, so that no player
    // thread still runs, its thread-locals unfreed, when the process's last exit handlers run.
    std::thread m_runner;
    mutable std::mutex m_lock;
    std::vector<ReceivedMessage> m_messages;
    size_t m_dropped = 0;
    bool m_ended = false;
    // On the player's thread only: the posted message being dispatched, and whether the
    // player's own moves are under way.
    const MSG* m_dispatching = nullptr;
    bool m_moving = false;
};

} // namespace media
