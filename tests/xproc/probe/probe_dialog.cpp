// Arrange leaves the probe's windows so that its dialog is topmost while another window is
// in front and the dialog's last active popup is a third one: a second process that
// brings the dialog forward must bring that popup forward too.
#include "probe_dialog.h"

namespace {
using namespace wince::res;
const DialogItem kProbeItems[] = {
    PushButton(u"Arrange", IDC_ARRANGE, 7, 7, 50, 14),
};
const Dialog kDialogs[] = {
    { IDD_PROBE, u"Probe", 0, 0, 120, 40, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, u"MS Shell Dlg", 8, kProbeItems,
      std::size(kProbeItems) },
};
const Module kModule { kDialogs, std::size(kDialogs), nullptr, 0, true };
const Registration g_resources(kModule);

HWND makeWindow(LPCWSTR caption, HWND owner)
{
    HWND hwnd = CreateWindowExW(0, u"STATIC", caption, WS_POPUP | WS_CAPTION, 10, 10, 100, 60, owner, nullptr, nullptr,
                                nullptr);
    ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}
} // namespace

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
    ON_BN_CLICKED(IDC_ARRANGE, OnArrange)
END_MESSAGE_MAP()

CProbeDlg::CProbeDlg() : CDialog(IDD_PROBE) {}

void CProbeDlg::OnArrange()
{
    ::SetForegroundWindow(makeWindow(u"Probe popup", m_hWnd));
    ::SetForegroundWindow(makeWindow(u"Probe other", nullptr));
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
