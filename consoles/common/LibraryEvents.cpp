// Library events: copy, post, return.
#include "LibraryEvents.h"

#include <cstdlib>
#include <cstring>

namespace {

template <typename T> T* newBlock()
{
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// Posts the block, or frees it when nobody takes it.
BOOL postBlock(UINT message, WPARAM wParam, void* block)
{
    if (!block)
        return FALSE;
    if (MainWindowTarget().Post(message, wParam, reinterpret_cast<LPARAM>(block)))
        return TRUE;
    std::free(block);
    return FALSE;
}

} // namespace

CPostTarget& MainWindowTarget()
{
    static CPostTarget& target = CPostTarget::Create();
    return target;
}

HFEVENT_PARAM* CopyHfEventParam(UINT event, LPARAM param)
{
    const char* source = reinterpret_cast<const char*>(param);
    switch (event) {
    case KAVREN_HFP_EV_SIGNAL_IND:
    case KAVREN_HFP_EV_BATTERY_IND: {
        if (!source)
            return nullptr;
        HFEVENT_PARAM* copy = newBlock<HFEVENT_PARAM>();
        if (copy)
            copy->text[0] = source[0];
        return copy;
    }
    case KAVREN_HFP_EV_NUMBER_A_IND:
    case KAVREN_HFP_EV_NUMBER_B_IND:
    case KAVREN_HFP_EV_TEXT_IND:
    case KAVREN_HFP_EV_NEW_CALL_IND: {
        HFEVENT_PARAM* copy = newBlock<HFEVENT_PARAM>();
        if (copy && source) {
            std::strncpy(copy->text, source, HFEVENT_TEXT_BYTES - 1);
            copy->bCut = strnlen(source, HFEVENT_TEXT_BYTES) == HFEVENT_TEXT_BYTES;
        }
        return copy;
    }
    default:
        return nullptr;
    }
}

BOOL HfEventNeedsParam(UINT event)
{
    switch (event) {
    case KAVREN_HFP_EV_NUMBER_A_IND:
    case KAVREN_HFP_EV_NUMBER_B_IND:
    case KAVREN_HFP_EV_SIGNAL_IND:
    case KAVREN_HFP_EV_BATTERY_IND:
    case KAVREN_HFP_EV_TEXT_IND:
    case KAVREN_HFP_EV_NEW_CALL_IND:
        return TRUE;
    default:
        return FALSE;
    }
}

int ConnectEventCallback(BOOL connected, BYTE* addr, short code)
{
    auto* event = newBlock<KAVREN_CONNECT_EVENT>();
    if (!event)
        return 1;
    event->bConnected = connected;
    event->bHasAddr = addr != nullptr;
    if (addr)
        std::memcpy(event->addr, addr, sizeof(KAVREN_BD_ADDR));
    event->code = code;
    postBlock(WM_KAVREN_CONNECT, 0, event);
    return 1;
}

int PairResultCallback(BOOL succeeded, BYTE* addr)
{
    auto* event = newBlock<KAVREN_PAIR_EVENT>();
    if (!event)
        return 1;
    event->bSucceeded = succeeded;
    event->bHasAddr = addr != nullptr;
    if (addr)
        std::memcpy(event->addr, addr, sizeof(KAVREN_BD_ADDR));
    postBlock(WM_KAVREN_PAIR, 0, event);
    return 1;
}

BOOL PostDeviceFound(BOOL finished, const KAVREN_DEVICE_INFO& info)
{
    auto* event = newBlock<KAVREN_FOUND_EVENT>();
    if (!event)
        return FALSE;
    event->bFinished = finished;
    event->info = info;
    return postBlock(WM_KAVREN_FOUND, 0, event);
}

void DiscardEventBlocks(HWND hWnd, UINT first, UINT last)
{
    // 0 to 0 would match every message.
    if (first == 0)
        return;
    MSG msg;
    while (PeekMessageW(&msg, hWnd, first, last, PM_REMOVE))
        std::free(reinterpret_cast<void*>(msg.lParam));
}
