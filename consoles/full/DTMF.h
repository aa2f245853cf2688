// DTMF: the touch-tone keypad of a running call; each key sends its tone at once.
#pragma once

#include <afxwin.h>

#include "resource.h"

class DTMF : public CDialog {
    DECLARE_DYNAMIC(DTMF)
public:
    DTMF();
    ~DTMF() override;

    enum { IDD = IDD_DTMF };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CEdit m_display;
    // The last key pressed.
    CString m_strKey;
    CFont m_font;

    afx_msg void OnKey1();
    afx_msg void OnKey2();
    afx_msg void OnKey3();
    afx_msg void OnKey4();
    afx_msg void OnKey5();
    afx_msg void OnKey6();
    afx_msg void OnKey7();
    afx_msg void OnKey8();
    afx_msg void OnKey9();
    afx_msg void OnKey0();
    afx_msg void OnKeyStar();
    afx_msg void OnKeyPound();

    DECLARE_MESSAGE_MAP()

private:
    void SendKey(WCHAR key);
};
