// Dialog data exchange.
#include <afxwin.h>

// PrepareCtrl: the dialog's control nIDC; a missing one leaves a debug line and fails the
// exchange.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (!control) {
        std::string text = "DDX: the dialog has no control " + std::to_string(nIDC) + "\r\n";
        wince::debug::append(std::u16string(text.begin(), text.end()));
        Fail();
    }
    return control;
}

// Fail: ends the exchange by throwing; UpdateData catches it and returns FALSE.
void CDataExchange::Fail()
{
    throw wince::afx::DataExchangeFailed {};
}

// DDX_Control: subclasses control nIDC to rControl the first time; once rControl has a
// window it does nothing. A missing control, or one that cannot be subclassed, fails the
// exchange.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd)
        return;
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(control))
        pDX->Fail();
}

// DDX_Text: saving reads the control's whole text into the member, loading sets the
// control's text from it; a missing control fails the exchange.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int length = ::GetWindowTextLengthW(control);
        ::GetWindowTextW(control, value.GetBufferSetLength(length), length + 1);
        value.ReleaseBuffer();
    } else {
        ::SetWindowTextW(control, value);
    }
}

// DDX_Text: loading writes the member in decimal; saving reads the control as a signed
// integer (GetDlgItemInt), and text that is not one shows "Please enter an integer." and
// fails the exchange.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        std::string digits = std::to_string(value);
        ::SetWindowTextW(control, std::u16string(digits.begin(), digits.end()).c_str());
        return;
    }
    BOOL ok = FALSE;
    UINT parsed = ::GetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, nIDC, &ok, TRUE);
    if (!ok) {
        AfxMessageBox(u"Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    value = static_cast<int>(parsed);
}
