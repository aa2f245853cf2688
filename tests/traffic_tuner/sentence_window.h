// A window of the calling thread that receives sentence blocks (wParam the block, lParam
// its length), takes their text and frees them as a navigation application would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace traffic_test {

struct Sentence {
    std::string text; // the block's text up to its terminator
    LPARAM length; // as posted
};

class SentenceWindow {
public:
    explicit SentenceWindow(UINT message = WM_APP + 0x20);
    ~SentenceWindow();

    SentenceWindow(const SentenceWindow&) = delete;
    SentenceWindow& operator=(const SentenceWindow&) = delete;

    HWND handle() const { return m_window; }
    UINT message() const { return m_message; }
    // The sentences posted so far (pumping this thread's queue), each freed with os_free.
    std::vector<Sentence> take();
    // Pumps until `count` sentences were taken in all (real-time limit); all taken.
    std::vector<Sentence> waitFor(size_t count, int timeoutMs = 10000);

private:
    HWND m_window;
    UINT m_message;
    std::vector<Sentence> m_taken;
};

} // namespace traffic_test
