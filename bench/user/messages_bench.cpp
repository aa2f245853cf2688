// Message round trips of the window layer against a plain mutex-and-condition-variable
// hand-off between two threads (the peer), measured in the same run.
#include <windows.h>

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

constexpr UINT kPing = WM_APP + 1;
constexpr UINT kPong = WM_APP + 2;
constexpr UINT kStop = WM_APP + 3;

HWND g_echo = nullptr;  // the other thread's window
HWND g_here = nullptr;  // the measuring thread's window

LRESULT CALLBACK echoProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == kPing) {
        PostMessageW(g_here, kPong, wp, 0);
        return 0;
    }
    if (msg == kPing + 10)
        return static_cast<LRESULT>(wp + 1);
    if (msg == kStop) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK plainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void registerClasses()
{
    static bool done = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = echoProc;
        wc.lpszClassName = u"BenchEcho";
        RegisterClassW(&wc);
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = u"BenchPlain";
        RegisterClassW(&wc);
        return true;
    }();
    (void)done;
}

// A thread that owns the echo window and pumps its messages.
class EchoThread {
public:
    EchoThread()
    {
        registerClasses();
        std::promise<HWND> made;
        m_thread = std::thread([&made] {
            made.set_value(CreateWindowExW(0, u"BenchEcho", u"echo", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0))
                DispatchMessageW(&msg);
        });
        g_echo = made.get_future().get();
    }
    ~EchoThread()
    {
        PostMessageW(g_echo, kStop, 0, 0);
        m_thread.join();
    }

private:
    std::thread m_thread;
};

void BM_PostRoundTripSameThread(benchmark::State& state)
{
    registerClasses();
    HWND hwnd = CreateWindowExW(0, u"BenchPlain", u"b", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    for (auto _ : state) {
        PostMessageW(hwnd, kPing, 0, 0);
        GetMessageW(&msg, nullptr, 0, 0);
        DispatchMessageW(&msg);
    }
    DestroyWindow(hwnd);
}
BENCHMARK(BM_PostRoundTripSameThread);

void BM_PostRoundTripAcrossThreads(benchmark::State& state)
{
    EchoThread echo;
    registerClasses();
    g_here = CreateWindowExW(0, u"BenchPlain", u"b", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    for (auto _ : state) {
        PostMessageW(g_echo, kPing, 0, 0);
        GetMessageW(&msg, nullptr, 0, 0); // the pong
        DispatchMessageW(&msg);
    }
    DestroyWindow(g_here);
}
BENCHMARK(BM_PostRoundTripAcrossThreads)->UseRealTime();

void BM_SendAcrossThreads(benchmark::State& state)
{
    EchoThread echo;
    WPARAM value = 0;
    for (auto _ : state)
        value = static_cast<WPARAM>(SendMessageW(g_echo, kPing + 10, value, 0));
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_SendAcrossThreads)->UseRealTime();

// The peer: one request and one answer handed between two threads with a mutex and a
// condition variable each way.
void BM_MutexConditionHandOff(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable toWorker, toCaller;
    bool request = false, reply = false, stop = false;
    std::thread worker([&] {
        std::unique_lock held(lock);
        for (;;) {
            toWorker.wait(held, [&] { return request || stop; });
            if (stop)
                return;
            request = false;
            reply = true;
            toCaller.notify_one();
        }
    });
    for (auto _ : state) {
        std::unique_lock held(lock);
        request = true;
        toWorker.notify_one();
        toCaller.wait(held, [&] { return reply; });
        reply = false;
    }
    {
        std::lock_guard held(lock);
        stop = true;
    }
    toWorker.notify_one();
    worker.join();
}
BENCHMARK(BM_MutexConditionHandOff)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
