// The main window's side of the connection, pairing and discovery events, alike in both
// editions: each takes the block the callback posted (LibraryEvents.h), calls the main
// window's handler with what the library reported, and frees the block. A message without
// a block calls nothing. TMainWnd has the handlers OnConnectEvent(bConnected, pAddr,
// code), OnPairResult(bSucceeded, pAddr) and OnDeviceFound(bFinished, info); a null pAddr
// means the library gave no address.
#pragma once

#include <windows.h>

#include "LibraryEvents.h"

template <typename TMainWnd> void DeliverConnectEvent(TMainWnd& wnd, LPARAM lParam)
{
    auto event = TakeEventBlock<KAVREN_CONNECT_EVENT>(lParam);
    if (event)
        wnd.OnConnectEvent(event->bConnected, event->bHasAddr ? event->addr : nullptr, event->code);
}

template <typename TMainWnd> void DeliverPairResult(TMainWnd& wnd, LPARAM lParam)
{
    auto event = TakeEventBlock<KAVREN_PAIR_EVENT>(lParam);
    if (event)
        wnd.OnPairResult(event->bSucceeded, event->bHasAddr ? event->addr : nullptr);
}

// TRUE when the event was the search's end, which an edition may announce further.
template <typename TMainWnd> BOOL DeliverDeviceFound(TMainWnd& wnd, LPARAM lParam)
{
    auto event = TakeEventBlock<KAVREN_FOUND_EVENT>(lParam);
    if (!event)
        return FALSE;
    wnd.OnDeviceFound(event->bFinished, event->info);
    return event->bFinished != FALSE;
}
