// CDemoApp and the program's objects with static storage.
#include "Sorvane.h"

#include "DeviceListener.h"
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
CKavrenLoader theKavren;
const UINT WM_ZUROUTMSG_DIALERSTATE = RegisterWindowMessageW(WM_ZUROUTMSG_DIALERSTATE_NAME);
static CHelperThreadLockOwner s_helperThreadLock;

// No name of its own: the class library names the application after the program file.
CDemoApp::CDemoApp() = default;

BOOL CDemoApp::InitInstance()
{
    // Without the device the program runs without its listener.
    StartDeviceListener();
    SetRegistryKey(u"应用程序向导生成的本地应用程序");
    {
        CMainDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        StopDeviceListener();
        // From here no library event can reach the page.
        m_pMainWnd = nullptr;
    }
    // The program ends now; the class library's own message loop never runs.
    return FALSE;
}
