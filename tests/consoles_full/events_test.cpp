// The library's callbacks: what they copy, where they post and what they return, on
// library-like threads.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "LibraryCallbacks.h"
#include "unit_support.h"

const UINT WM_ZUROUTMSG_DIALERSTATE = RegisterWindowMessageW(WM_ZUROUTMSG_DIALERSTATE_NAME);

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Received> g_received;

LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KAVREN_CONNECT || message == WM_KAVREN_PAIR || message == WM_KAVREN_FOUND
        || message == WM_KAVREN_HFEVENT) {
        g_received.push_back({ message, wParam, lParam });
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs `call` on a thread of its own, as the library runs its callbacks.
template <typename F> auto onLibraryThread(F call)
{
    decltype(call()) result {};
    std::thread([&] { result = call(); }).join();
    return result;
}

class CallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool registered = [] {
            WNDCLASSW wc {};
            wc.lpfnWndProc = recordingProc;
            wc.lpszClassName = u"VantorelEventTarget";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        m_hWnd = CreateWindowExW(0, u"VantorelEventTarget", u"target", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        g_received.clear();
        MainWindowTarget().Publish(m_hWnd);
    }
    void TearDown() override
    {
        MainWindowTarget().Withdraw(m_hWnd);
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
        for (const auto& r : g_received)
            std::free(reinterpret_cast<void*>(r.lParam));
        g_received.clear();
    }
    // The one message that arrived.
    Received receiveOne()
    {
        EXPECT_TRUE(vt::pumpUntil([] { return !g_received.empty(); }));
        EXPECT_EQ(g_received.size(), 1u);
        return g_received.empty() ? Received {} : g_received.front();
    }
    HWND m_hWnd = nullptr;
};

TEST_F(CallbackTest, ConnectionEventCopiesTheAddressAndCode)
{
    BYTE addr[6] = { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ(onLibraryThread([&] { return ConnectEventCallback(TRUE, addr, 5); }), 1);
    std::memset(addr, 0xEE, sizeof addr);
    Received r = receiveOne();
    ASSERT_EQ(r.message, static_cast<UINT>(WM_KAVREN_CONNECT));
    auto* event = reinterpret_cast<KAVREN_CONNECT_EVENT*>(r.lParam);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->bConnected);
    EXPECT_TRUE(event->bHasAddr);
    EXPECT_EQ(event->code, 5);
    const BYTE expected[6] = { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ(std::memcmp(event->addr, expected, 6), 0);
}

TEST_F(CallbackTest, ConnectionEventWithoutAddressSaysSo)
{
    EXPECT_EQ(onLibraryThread([] { return ConnectEventCallback(FALSE, nullptr, -3); }), 1);
    auto* event = reinterpret_cast<KAVREN_CONNECT_EVENT*>(receiveOne().lParam);
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->bConnected);
    EXPECT_FALSE(event->bHasAddr);
    EXPECT_EQ(event->code, -3);
}

TEST_F(CallbackTest, PairResultIsCopied)
{
    BYTE addr[6] = { 9, 8, 7, 6, 5, 4 };
    EXPECT_EQ(onLibraryThread([&] { return PairResultCallback(FALSE, addr); }), 1);
    Received r = receiveOne();
    ASSERT_EQ(r.message, static_cast<UINT>(WM_KAVREN_PAIR));
    auto* event = reinterpret_cast<KAVREN_PAIR_EVENT*>(r.lParam);
    EXPECT_FALSE(event->bSucceeded);
    EXPECT_TRUE(event->bHasAddr);
    EXPECT_EQ(event->addr[0], 9);
}

TEST_F(CallbackTest, FoundDeviceRecordIsCopiedAndTheCallbackReturnsZero)
{
    KAVREN_DEVICE_INFO info {};
    const BYTE addr[6] = { 1, 1, 1, 1, 1, 1 };
    std::memcpy(info.addr, addr, 6);
    std::u16string_view name = u"Phone";
    name.copy(info.name, name.size());
    EXPECT_EQ(onLibraryThread([&] { return DeviceFoundCallback(FALSE, info); }), 0);
    Received r = receiveOne();
    ASSERT_EQ(r.message, static_cast<UINT>(WM_KAVREN_FOUND));
    auto* event = reinterpret_cast<KAVREN_FOUND_EVENT*>(r.lParam);
    EXPECT_FALSE(event->bFinished);
    EXPECT_EQ(std::u16string(event->info.name), u"Phone");
}

TEST_F(CallbackTest, HandsFreeTextOutlivesTheLibrarysParameter)
{
    // The library frees its text as soon as the callback returns.
    char* text = static_cast<char*>(std::malloc(32));
    std::strcpy(text, "Hello phone");
    LRESULT posted = onLibraryThread([&] { return HfEventCallback(21, reinterpret_cast<LPARAM>(text)); });
    std::memset(text, 'X', 31);
    std::free(text);
    EXPECT_NE(posted, 0);
    Received r = receiveOne();
    ASSERT_EQ(r.message, static_cast<UINT>(WM_KAVREN_HFEVENT));
    EXPECT_EQ(r.wParam, 21u);
    ASSERT_NE(r.lParam, 0);
    EXPECT_STREQ(reinterpret_cast<HFEVENT_PARAM*>(r.lParam)->text, "Hello phone");
}

TEST_F(CallbackTest, NoWindowNoPost)
{
    MainWindowTarget().Withdraw(m_hWnd);
    BYTE addr[6] = { 1, 2, 3, 4, 5, 6 };
    char text[] = "lost";
    EXPECT_EQ(onLibraryThread([&] { return ConnectEventCallback(TRUE, addr, 1); }), 1);
    EXPECT_EQ(onLibraryThread([&] { return PairResultCallback(TRUE, addr); }), 1);
    EXPECT_EQ(onLibraryThread([&] { return DeviceFoundCallback(TRUE, KAVREN_DEVICE_INFO {}); }), 0);
    EXPECT_EQ(onLibraryThread([&] { return HfEventCallback(21, reinterpret_cast<LPARAM>(text)); }), 0);
    vt::pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(g_received.empty());
}

TEST_F(CallbackTest, WindowGoneWhilePublishedDropsTheEvent)
{
    DestroyWindow(m_hWnd);
    char text[] = "12345";
    EXPECT_EQ(onLibraryThread([&] { return HfEventCallback(10, reinterpret_cast<LPARAM>(text)); }), 0);
    EXPECT_EQ(onLibraryThread([] { return ConnectEventCallback(TRUE, nullptr, 1); }), 1);
    EXPECT_TRUE(g_received.empty());
}

struct HfCase {
    const char* what;
    UINT event;
    const char* param; // null: no parameter
    bool block;        // a copy is made
    std::string text;  // its text, or its byte as a number for 17 and 18
};

void PrintTo(const HfCase& c, std::ostream* os)
{
    *os << c.what;
}

class HandsFreeCopies : public ::testing::TestWithParam<HfCase> {};

TEST_P(HandsFreeCopies, CopyWhatTheEventCarries)
{
    const HfCase& c = GetParam();
    std::unique_ptr<HFEVENT_PARAM, decltype(&std::free)> copy(
        CopyHfEventParam(c.event, reinterpret_cast<LPARAM>(c.param)), &std::free);
    ASSERT_EQ(copy != nullptr, c.block);
    if (!copy)
        return;
    if (c.event == 17 || c.event == 18)
        EXPECT_EQ(std::to_string(static_cast<unsigned char>(copy->text[0])), c.text);
    else
        EXPECT_EQ(std::string(copy->text), c.text);
    EXPECT_EQ(copy->text[HFEVENT_TEXT_BYTES - 1], 0) << "always terminated";
}

const std::string kLongText(300, 'n');

INSTANTIATE_TEST_SUITE_P(Cases, HandsFreeCopies,
    ::testing::Values(
        HfCase { "NumberA", 10, "0123456789", true, "0123456789" },
        HfCase { "NumberB", 11, "+44 20", true, "+44 20" },
        HfCase { "Text", 21, "Hi", true, "Hi" },
        HfCase { "NewCall", 23, "555", true, "555" },
        HfCase { "TextWithoutParameterIsEmpty", 21, nullptr, true, "" },
        HfCase { "LongTextIsCutAt259", 21, kLongText.c_str(), true, std::string(259, 'n') },
        HfCase { "Signal", 17, "\x04", true, "4" },
        HfCase { "BatteryHighByte", 18, "\xFF", true, "255" },
        HfCase { "SignalWithoutParameter", 17, nullptr, false, "" },
        HfCase { "Dialing", 7, "ignored", false, "" },
        HfCase { "Network", 15, nullptr, false, "" }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(HandsFreeCopiesCut, MarkATextLongerThanTheCopy)
{
    struct Case {
        size_t length;
        BOOL cut;
    };
    for (const Case& c : { Case { 0, FALSE }, Case { 258, FALSE }, Case { 259, FALSE }, Case { 260, TRUE }, Case { 400, TRUE } }) {
        std::string text(c.length, '5');
        std::unique_ptr<HFEVENT_PARAM, decltype(&std::free)> copy(
            CopyHfEventParam(KAVREN_HFP_EV_NUMBER_A_IND, reinterpret_cast<LPARAM>(text.c_str())), &std::free);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->bCut, c.cut) << c.length;
        EXPECT_EQ(std::string(copy->text), text.substr(0, HFEVENT_TEXT_BYTES - 1));
    }
}

} // namespace
