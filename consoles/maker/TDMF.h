// TDMF: the in-call DTMF keypad: each key sends its tone at once and shows only itself.
#pragma once

#include <afxwin.h>

#include "resource.h"

class TDMF : public CDialog {
public:
    explicit TDMF(CWnd* pParent = nullptr);

    enum { IDD = IDD_DTMF };

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CEdit m_edit;
    // The last key pressed.
    CString m_strKey;

    afx_msg void OnKey1();
    afx_msg void OnKey2();
    afx_msg void OnKey3();
    afx_msg void OnKey4();
    afx_msg void OnKey5();
    afx_msg void OnKey6();
    afx_msg void OnKey7();
    afx_msg void OnKey8();
    afx_msg void OnKey9();
    afx_msg void OnKeyStar();
    afx_msg void OnKey0();
    afx_msg void OnKeyPound();

    DECLARE_MESSAGE_MAP()

private:
    void SendKey(WCHAR key);
};
