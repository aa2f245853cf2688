// CDemoApp and the program's objects with static storage.
#include "Vantorel.h"

#include "HelperThread.h"
#include "KavrenLoader.h"
#include "LibraryCallbacks.h"
#include "MainDlg.h"

BEGIN_MESSAGE_MAP(CDemoApp, CWinApp)
END_MESSAGE_MAP()

// Built in this order before WinMain runs; the exit handlers undo them in the reverse
// order after it returns: the launcher's lock is deleted, then KAVREN.dll is freed,
// then the application goes.
CDemoApp theApp;
const UINT WM_ZUROUTMSG_DIALERSTATE = RegisterWindowMessageW(WM_ZUROUTMSG_DIALERSTATE_NAME);
CKavrenLoader theKavren;
// The same name registered again for the hands-free dialog's map: deliberate (same value).
const UINT WM_ZUROUTMSG_DIALERSTATE_HF = RegisterWindowMessageW(WM_ZUROUTMSG_DIALERSTATE_NAME);
static CHelperThreadLockOwner s_helperThreadLock;

// No name of its own: the class library names the application after the program file.
CDemoApp::CDemoApp() = default;

CDemoApp::~CDemoApp() = default;

// This edition has no stream-device listener to start before the dialog or stop after it.
BOOL CDemoApp::InitInstance()
{
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    {
        CMainDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        // From here no library event can reach the dialog.
        m_pMainWnd = nullptr;
    }
    // The program ends now; the class library's own message loop never runs.
    return FALSE;
}
