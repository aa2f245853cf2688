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

    DECLARE_MESSAGE_MAP()

private:
    // A keypad key, from the message map's keypad entries.
    void SendKey(WCHAR key);
};
