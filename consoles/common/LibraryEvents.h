// Library events on their way to a console's main window. The library calls the callbacks
// on its own threads; each callback copies what it needs into a heap block (malloc) and
// posts it to the main window's target, which handles it on its own thread and frees the
// block. A callback that finds no window does nothing.
#pragma once

#include <cstdlib>
#include <memory>

#include <windows.h>

#include <kavren/KAVREN.h>

#include "ConsoleMessages.h"
#include "PostTarget.h"

struct KAVREN_CONNECT_EVENT {
    BOOL bConnected;
    BOOL bHasAddr;
    KAVREN_BD_ADDR addr;
    short code;
};

struct KAVREN_PAIR_EVENT {
    BOOL bSucceeded;
    BOOL bHasAddr;
    KAVREN_BD_ADDR addr;
};

struct KAVREN_FOUND_EVENT {
    BOOL bFinished;
    KAVREN_DEVICE_INFO info;
};

// A hands-free event's parameter as the callback copied it: UTF-8 text of at most 259
// bytes, terminated (events 10, 11, 21 and 23; empty when the library passed none), or
// the one byte of events 17 and 18 in text[0]. Those two post no block for a null
// parameter, the other events never one. bCut tells that the library's text was longer
// than text holds, so that a number is not taken for a shorter one.
#define HFEVENT_TEXT_BYTES 260
struct HFEVENT_PARAM {
    char text[HFEVENT_TEXT_BYTES];
    BOOL bCut;
};

// Null, or the copy described above. The block is the caller's to free().
HFEVENT_PARAM* CopyHfEventParam(UINT event, LPARAM param);

// TRUE for the events whose meaning is in their parameter (numbers, texts, levels). Any
// program may post the registered WM_ZUROUTMSG_DIALERSTATE with any lParam, so these are
// taken only from the library's own copy (WM_KAVREN_HFEVENT), never from that message.
BOOL HfEventNeedsParam(UINT event);

// The main window, which the callbacks post to: it publishes itself once it exists and
// withdraws when its destruction begins.
CPostTarget& MainWindowTarget();

// Copies a found device into a block and posts it as WM_KAVREN_FOUND; FALSE when it did
// not reach a window. Each edition's discovery callback returns its own value around it.
BOOL PostDeviceFound(BOOL finished, const KAVREN_DEVICE_INFO& info);

// The connection and pairing callbacks, alike in both editions: post a copy, return 1.
int ConnectEventCallback(BOOL connected, BYTE* addr, short code);
int PairResultCallback(BOOL succeeded, BYTE* addr);

// The receiving side: a posted block, freed when the handler is done with it.
struct CEventBlockFree {
    void operator()(void* block) const { std::free(block); }
};
template <typename T> using CEventBlock = std::unique_ptr<T, CEventBlockFree>;

template <typename T> CEventBlock<T> TakeEventBlock(LPARAM lParam)
{
    return CEventBlock<T>(reinterpret_cast<T*>(lParam));
}

// Removes the messages in [first, last] still queued for hWnd and frees their blocks.
// A first of 0 (a registration that failed) removes nothing.
void DiscardEventBlocks(HWND hWnd, UINT first, UINT last);
