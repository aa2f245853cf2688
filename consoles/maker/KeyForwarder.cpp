// The key forwarder: the first of Media Player, TCPMP and the broadcast that takes a key.
#include "KeyForwarder.h"

#include <kavren/KAVREN.h>

namespace {

struct KeyRoute {
    int operationId;
    UINT mediaPlayerCommand; // 0: a click instead of a command
    UINT tcpmpCommand;
    LPCWSTR broadcastName;
};

const KeyRoute kRoutes[] = {
    { AVRCP_OP_PLAY, 40021, 370, u"WM_ZURINMSG_AVRCPPLAY" },
    { AVRCP_OP_PAUSE, 40022, 582, u"WM_ZURINMSG_AVRCPPAUSE" },
    { AVRCP_OP_FORWARD, 0, 378, u"WM_ZURINMSG_AVRCPNEXT" },
    { AVRCP_OP_BACKWARD, 0, 379, u"WM_ZURINMSG_AVRCPPRE" },
};

const KeyRoute* RouteOf(int operationId)
{
    for (const KeyRoute& route : kRoutes)
        if (route.operationId == operationId)
            return &route;
    return nullptr;
}

// The click point of a next-track (FORWARD) or previous-track (BACKWARD) key in a
// "Media Player" client area; FALSE for any other key.
BOOL MediaPlayerClickPoint(int operationId, const RECT& client, int* x, int* y)
{
    int offset = 0;
    if (operationId == AVRCP_OP_FORWARD)
        offset = 126;
    else if (operationId == AVRCP_OP_BACKWARD)
        offset = 60;
    else
        return FALSE;
    // The track buttons of the player's 210-pixel control bar, centred at the bottom.
    *x = client.left + ((client.right - client.left - 210) >> 1) + offset;
    *y = client.bottom - 12;
    return TRUE;
}

// TRUE when a "Media Player" window runs (it takes the key, even one it has no use for).
BOOL ForwardToMediaPlayer(int operationId)
{
    HWND hPlayer = FindWindowW(nullptr, u"Media Player");
    if (!hPlayer)
        return FALSE;
    const KeyRoute* route = RouteOf(operationId);
    if (!route)
        return TRUE;
    if (route->mediaPlayerCommand) {
        PostMessageW(hPlayer, WM_COMMAND, route->mediaPlayerCommand, 0);
        return TRUE;
    }
    RECT client {};
    GetClientRect(hPlayer, &client);
    int x = 0, y = 0;
    if (MediaPlayerClickPoint(operationId, client, &x, &y)) {
        LPARAM point = static_cast<LPARAM>((static_cast<DWORD>(y) << 16) | (static_cast<DWORD>(x) & 0xFFFF));
        PostMessageW(hPlayer, WM_LBUTTONDOWN, 0, point);
        PostMessageW(hPlayer, WM_LBUTTONUP, 0, point);
    }
    return TRUE;
}

BOOL ForwardToTcpmp(int operationId)
{
    HWND hPlayer = FindWindowW(nullptr, u"TCPMP");
    if (!hPlayer)
        return FALSE;
    if (const KeyRoute* route = RouteOf(operationId))
        PostMessageW(hPlayer, WM_COMMAND, route->tcpmpCommand, 0);
    return TRUE;
}

void BroadcastKey(int operationId)
{
    const KeyRoute* route = RouteOf(operationId);
    if (!route)
        return;
    UINT message = RegisterWindowMessageW(route->broadcastName);
    if (message)
        PostMessageW(HWND_BROADCAST, message, 0, 0);
}

} // namespace

int OnPassThroughCommand(int operationId, int state)
{
    if (state == 0)
        return 1;
    if (ForwardToMediaPlayer(operationId))
        return 1;
    if (ForwardToTcpmp(operationId))
        return 1;
    BroadcastKey(operationId);
    return 1;
}
