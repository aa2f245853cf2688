// Dialog data exchange between members and controls.
#pragma once

#include <wince/afx/wnd.h>

namespace wince::afx {
// Thrown by CDataExchange::Fail and caught by UpdateData.
struct DataExchangeFailed {};
} // namespace wince::afx

class CDataExchange {
public:
    // bSaveAndValidate TRUE reads the controls into the members, FALSE writes them back.
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control's window; a missing control fails the exchange.
    HWND PrepareCtrl(int nIDC);
    // The same for an edit control.
    HWND PrepareEditCtrl(int nIDC) { return PrepareCtrl(nIDC); }
    // Ends the exchange: UpdateData returns FALSE.
    [[noreturn]] void Fail();
};

// Attaches the member to the control the first time (the member's message map then
// sees the control's messages).
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A text that is not a whole number fails with the box "Please enter an integer.".
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
