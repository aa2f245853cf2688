// One simulated media player: a top-level window, on a thread of its own as a player
// program would have, that records every message it receives once it runs.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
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

    // Destroys the window and ends the thread; the record stays readable.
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
    mutable std::mutex m_lock;
    std::condition_variable m_endedChanged;
    std::vector<ReceivedMessage> m_messages;
    size_t m_dropped = 0;
    bool m_ended = false;
    // On the player's thread only: the posted message being dispatched, and whether the
    // player's own moves are under way.
    const MSG* m_dispatching = nullptr;
    bool m_moving = false;
};

} // namespace media
