// CDialog: modal dialogs from the program's templates.
#include <afxwin.h>

#include <wince/user/platform.h>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {
void attachDialog(HWND hwnd, void* context)
{
    static_cast<CDialog*>(context)->SubclassWindow(hwnd);
}

bool pocketPc()
{
    WCHAR platform[32] = {};
    return SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(platform), platform, 0)
        && std::u16string_view(platform) == u"PocketPC";
}
} // namespace

// A dialog of template nIDTemplate, which is also its help id.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

// A dialog of the named template; DoModal finds templates by id only, so a real name
// fails there.
CDialog::CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
}

// DoModal: the template from the resource handle's resources (missing: -1 and a debug
// line); the object is attached to the dialog before its first message and m_nModalResult
// keeps the result.
INT_PTR CDialog::DoModal()
{
    const wince::res::Dialog* tmpl = wince::res::findDialog(AfxGetResourceHandle(), m_lpszTemplateName);
    if (!tmpl) {
        wince::debug::append(u"CDialog::DoModal: the dialog template is missing\r\n");
        return -1;
    }
    HWND owner = GetSafeOwner_(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
    wince::user::hookNextWindow(attachDialog, this);
    INT_PTR result = ::DialogBoxIndirectParamW(AfxGetResourceHandle(), tmpl, owner, AfxDlgProc, 0);
    wince::user::hookNextWindow(nullptr, nullptr);
    m_nModalResult = result;
    return result;
}

// EndDialog: ends the modal loop with nResult (::EndDialog).
void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

// OnInitDialog: loads the controls (UpdateData(FALSE)); when that succeeds on Pocket PC,
// a top-level dialog with m_bFullScreen then fills the work area. TRUE, so the first tab
// stop takes the focus.
BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(FALSE))
        return TRUE;
    // Pocket PC dialogs fill the work area (the shell's full-screen dialog rule).
    if (m_bFullScreen && !(GetStyle() & WS_CHILD) && pocketPc()) {
        RECT work {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        ::SetWindowPos(m_hWnd, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

// OnOK: saves the controls (UpdateData(TRUE)) and ends with IDOK; a failed exchange keeps
// the dialog open.
void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

// OnCancel: ends with IDCANCEL without saving the controls.
void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// AfxDlgProc: WM_INITDIALOG calls the attached dialog's OnInitDialog (TRUE without one);
// other messages answer FALSE, since the object has seen them through AfxWndProc before
// the dialog manager does.
INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    return dialog ? dialog->OnInitDialog() : TRUE;
}
