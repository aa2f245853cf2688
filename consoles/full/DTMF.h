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

    DECLARE_MESSAGE_MAP()

private:
    // A keypad key, from the message map's keypad entries.
    void SendKey(WCHAR key);
};
