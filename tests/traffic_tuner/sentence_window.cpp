/*
 * Runs a hidden window as the receiving end of posted sentence blocks: take() pulls messages of
 * the one number off the creating thread's queue, copies each block's text into m_taken and frees
 * the block. The list is not emptied in between, so take() and waitFor() return everything
 * received since construction, not just what is new.
 */
#include "sentence_window.h"
#include "wait_until.h"

#include <plat_alloc.h>

#include <chrono>
#include <thread>

namespace traffic_test {

SentenceWindow::SentenceWindow(UINT message)
    : m_message(message)
{
    // Registered once per process, since registering the same class name again would fail.
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"TrafficSentenceWindow";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    m_window = CreateWindowExW(0, u"TrafficSentenceWindow", u"sentences", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
        nullptr, nullptr);
}

SentenceWindow::~SentenceWindow()
{
    take(); // what is still queued is freed too
    DestroyWindow(m_window);
}

std::vector<Sentence> SentenceWindow::take()
{
    MSG msg;
    while (PeekMessageW(&msg, m_window, m_message, m_message, PM_REMOVE)) {
        char* block = reinterpret_cast<char*>(msg.wParam);
        m_taken.push_back(Sentence { block ? std::string(block) : std::string(), msg.lParam });
        os_free(block, __FILE__, __LINE__);
    }
    return m_taken;
}

std::vector<Sentence> SentenceWindow::waitFor(size_t count, int timeoutMs)
{
    waitUntil([&] { return take().size() >= count; }, timeoutMs);
    return m_taken;
}

} // namespace traffic_test
