// CDialog: a dialog from the program's templates, shown modally.
#pragma once

#include <wince/afx/data_exchange.h>

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

    // Runs the dialog's modal loop; the owner is the parent's top-level window, or for a
    // dialog without parent the main window's last active popup. Returns the EndDialog
    // value, -1 when the dialog cannot be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    virtual BOOL OnInitDialog();

    LPCWSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;
    INT_PTR m_nModalResult = -1;
    // On Pocket PC the class library sizes dialogs to the work area when they
    // initialise, which sends them WM_SIZE.
    BOOL m_bFullScreen = TRUE;

protected:
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()
};

// The DLGPROC of the class library's dialogs: WM_INITDIALOG calls OnInitDialog.
INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
