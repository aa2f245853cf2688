// A2DP: the AV remote page. Plays, pauses, stops, skips and changes the volume of what
// the device streams to this one, and tears the audio and remote-control connections
// down when it closes.
#pragma once

#include <afxwin.h>

#include <kavren/KAVREN.h>

#include "resource.h"

class A2DP : public CDialog {
public:
    explicit A2DP(CWnd* pParent = nullptr);

    enum { IDD = IDD_A2DP };

    // The device to control, set before the page is shown.
    void SetDevice(const BYTE* pAddr);

protected:
    KAVREN_BD_ADDR m_addr;
    BOOL m_bAddrSet;

    afx_msg void OnPause();
    afx_msg void OnPlay();
    afx_msg void OnStop();
    afx_msg void OnNext();
    afx_msg void OnPrevious();
    afx_msg void OnVolumeDown();
    afx_msg void OnVolumeUp();
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()
};
