// The probe: a class-library program that stands in for a console in the platform's
// tests. It waits PROBE_DELAY_MS (platform time) before its first window, shows the dialog
// "Probe" modally and ends with the dialog's result. `peer probe ...` makes it do what a
// console does with other windows and with the stream device "QDX4:":
//   post TITLE MESSAGE WPARAM LPARAM   FindWindowW(NULL, TITLE) and PostMessageW
//   broadcast NAME                     RegisterWindowMessageW and PostMessageW(HWND_BROADCAST)
//   rect TITLE                         GetWindowRect and GetClientRect
//   qdx4 open | reads | close | wait-end MS   a reader that echoes what it reads
#include <afxwin.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <wince/automation.h>
#include <wince/codepage.h>

#include "probe_dialog.h"

namespace {

using wince::automation::JsonObject;
using wince::automation::JsonValue;
using wince::automation::Reply;

std::u16string wide(const std::string& text)
{
    std::u16string out;
    wince::codepage::toWide(CP_UTF8, text, out);
    return out;
}

long long number(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 0);
}

JsonValue rectValue(const RECT& r)
{
    JsonValue value = JsonValue::array();
    for (LONG edge : { r.left, r.top, r.right, r.bottom })
        value.push_back(edge);
    return value;
}

// The stream-device reader: every read's outcome, and the bytes echoed back.
struct Reader {
    std::mutex lock;
    std::condition_variable ended;
    HANDLE device = INVALID_HANDLE_VALUE;
    bool running = false;
    std::vector<std::string> reads;
};
Reader& reader()
{
    static Reader* r = new Reader;
    return *r;
}

std::string hex(const BYTE* bytes, DWORD count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (DWORD i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

DWORD readLoop(LPVOID parameter)
{
    HANDLE device = static_cast<HANDLE>(parameter);
    Reader& r = reader();
    for (;;) {
        BYTE buffer[8] = {};
        DWORD got = 0;
        BOOL ok = ReadFile(device, buffer, sizeof buffer, &got, nullptr);
        DWORD error = ok ? 0 : GetLastError();
        {
            std::lock_guard guard(r.lock);
            r.reads.push_back(
                JsonObject().add("ok", ok != FALSE).add("got", static_cast<int64_t>(got)).add("bytes", hex(buffer, got)).add("error", static_cast<int64_t>(error)).str());
        }
        if (!ok || got == 0)
            break;
        DWORD put = 0;
        WriteFile(device, buffer, got, &put, nullptr);
    }
    std::lock_guard guard(r.lock);
    r.running = false;
    r.ended.notify_all();
    return 0;
}

Reply qdx4(const std::vector<std::string>& args)
{
    Reader& r = reader();
    Reply reply;
    const std::string verb = args.size() > 1 ? args[1] : "";
    if (verb == "open") {
        HANDLE device = CreateFileW(u"QDX4:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        DWORD error = device == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (device != INVALID_HANDLE_VALUE) {
            std::lock_guard guard(r.lock);
            r.device = device;
            r.running = true;
            CloseHandle(CreateThread(nullptr, 0, readLoop, device, 0, nullptr));
        }
        reply.lines.push_back(JsonObject().add("opened", device != INVALID_HANDLE_VALUE).add("error", static_cast<int64_t>(error)).str());
    } else if (verb == "reads") {
        std::lock_guard guard(r.lock);
        reply.lines = r.reads;
    } else if (verb == "close") {
        HANDLE device;
        {
            std::lock_guard guard(r.lock);
            device = std::exchange(r.device, INVALID_HANDLE_VALUE);
        }
        reply.lines.push_back(JsonObject().add("closed", device != INVALID_HANDLE_VALUE && CloseHandle(device)).str());
    } else if (verb == "wait-end" && args.size() > 2) {
        std::unique_lock held(r.lock);
        bool ended = r.ended.wait_for(held, std::chrono::milliseconds(number(args[2])), [&] { return !r.running; });
        reply.lines.push_back(JsonObject().add("ended", ended).str());
    } else {
        return Reply::failure("usage: qdx4 open | reads | close | wait-end MS");
    }
    return reply;
}

Reply probe(const std::vector<std::string>& args)
{
    Reply reply;
    const std::string verb = args.empty() ? "" : args[0];
    if (verb == "post" && args.size() == 5) {
        HWND hwnd = FindWindowW(nullptr, wide(args[1]).c_str());
        BOOL posted = hwnd && PostMessageW(hwnd, static_cast<UINT>(number(args[2])), static_cast<WPARAM>(number(args[3])),
                                           static_cast<LPARAM>(number(args[4])));
        reply.lines.push_back(JsonObject().add("found", hwnd != nullptr).add("posted", posted != FALSE).str());
    } else if (verb == "broadcast" && args.size() == 2) {
        UINT message = RegisterWindowMessageW(wide(args[1]).c_str());
        BOOL posted = PostMessageW(HWND_BROADCAST, message, 0, 0);
        reply.lines.push_back(JsonObject().add("message", static_cast<int64_t>(message)).add("posted", posted != FALSE).str());
    } else if (verb == "rect" && args.size() == 2) {
        HWND hwnd = FindWindowW(nullptr, wide(args[1]).c_str());
        RECT window {}, client {};
        if (!hwnd || !GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client))
            return Reply::failure("no window " + args[1]);
        reply.lines.push_back(JsonObject().addValue("window", rectValue(window)).addValue("client", rectValue(client)).str());
    } else if (verb == "qdx4") {
        return qdx4(args);
    } else {
        return Reply::failure("usage: post TITLE MESSAGE WPARAM LPARAM | broadcast NAME | rect TITLE | qdx4 ...");
    }
    return reply;
}

class CProbeApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        wince::automation::registerPeer("probe", probe);
        OutputDebugStringW(u"[Probe]InitInstance\r\n");
        if (const char* delay = std::getenv("PROBE_DELAY_MS"))
            Sleep(static_cast<DWORD>(std::strtoul(delay, nullptr, 10)));
        CProbeDlg dlg;
        m_pMainWnd = &dlg;
        m_result = static_cast<int>(dlg.DoModal());
        m_pMainWnd = nullptr;
        return FALSE;
    }
    int ExitInstance() override { return m_result; }

private:
    int m_result = 0;
};

CProbeApp theApp;

} // namespace
