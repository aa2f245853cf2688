// A2DP: the AV remote control of the connected audio device.
#pragma once

#include <afxwin.h>

#include "resource.h"

class A2DP : public CDialog {
    DECLARE_DYNAMIC(A2DP)
public:
    explicit A2DP(CWnd* pParent = nullptr);
    ~A2DP() override;

    enum { IDD = IDD_A2DP };

    // The current device, set by the opener before DoModal; the buttons act on whatever
    // device the library's remote-control link goes to.
    BYTE* m_pDevAddr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void OnDestroy();
    afx_msg void OnPlay();
    afx_msg void OnPause();
    afx_msg void OnStop();
    afx_msg void OnNext();
    afx_msg void OnPrevious();
    afx_msg void OnVolumeUp();
    afx_msg void OnVolumeDown();
    afx_msg void OnQuit();

    DECLARE_MESSAGE_MAP()
};
