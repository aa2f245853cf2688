// CWinThread, CWinApp and the class library's global helpers.
#include <afxwin.h>

#include <atomic>

#include <wince/user/platform.h>

namespace {
std::atomic<CWinApp*> g_app { nullptr };

std::u16string stemOf(const std::u16string& path)
{
    size_t slash = path.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}
} // namespace

// InitInstance: FALSE, so a thread object that does not override it ends without running
// its message loop.
BOOL CWinThread::InitInstance()
{
    return FALSE;
}

// Run: the thread's message loop, GetMessageW, TranslateMessage and DispatchMessageW
// until WM_QUIT (whose wParam becomes the exit code) or a failed GetMessageW (-1); then
// ExitInstance's value.
int CWinThread::Run()
{
    MSG msg;
    BOOL got;
    while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0 && got != -1) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    m_exitCode = got == 0 ? static_cast<int>(msg.wParam) : -1;
    return ExitInstance();
}

// ExitInstance: the exit code Run recorded, 0 when the loop never ran.
int CWinThread::ExitInstance()
{
    return m_exitCode;
}

// GetMainWnd: m_pMainWnd, read atomically.
CWnd* CWinThread::GetMainWnd()
{
    return m_pMainWnd;
}

// The application object registers itself as the one AfxGetApp answers and records the
// constructing thread as the application's thread (AfxGetMainWnd answers only there).
CWinApp::CWinApp(LPCWSTR lpszAppName)
{
    if (lpszAppName) {
        m_appName = lpszAppName;
        m_pszAppName = m_appName.c_str();
    }
    m_nThreadID = GetCurrentThreadId();
    g_app = this;
}

// The application stops answering AfxGetApp when it goes.
CWinApp::~CWinApp()
{
    CWinApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

void CWinApp::resolveNames()
{
    if (m_pszExeName)
        return;
    m_exeName = stemOf(wince::user::modulePath());
    m_pszExeName = m_exeName.c_str();
    if (!m_pszAppName) {
        m_appName = m_exeName;
        m_pszAppName = m_appName.c_str();
    }
    if (!m_pszProfileName)
        m_pszProfileName = m_pszAppName;
}

// InitApplication: TRUE; nothing to prepare.
BOOL CWinApp::InitApplication()
{
    return TRUE;
}

// SetRegistryKey: records the registry root of the application's profile settings; the
// profile name becomes the application's name. Nothing is read or written in the registry
// here.
void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey)
{
    m_registryKey = lpszRegistryKey ? lpszRegistryKey : u"";
    m_pszRegistryKey = m_registryKey.c_str();
    resolveNames();
    m_pszProfileName = m_pszAppName;
}

// LoadIcon: LoadIconW of that icon group id from the resource handle's resources.
HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

// DoMessageBox: a message box captioned with the application's name and owned as
// GetSafeOwner_ chooses (the main window's last active popup); the help id is not used.
int CWinApp::DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT)
{
    return ::MessageBoxW(CWnd::GetSafeOwner_(nullptr), lpszPrompt, AfxGetAppName(), nType);
}

// AfxGetApp: the application object, null before it is built or after it is gone; any
// thread may ask.
CWinApp* AfxGetApp()
{
    return g_app.load();
}

// AfxGetMainWnd: the application's main window, on the thread that runs the application
// only; other threads, and a program without an application object, get null.
CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    if (!app || app->m_nThreadID != GetCurrentThreadId())
        return nullptr;
    return app->GetMainWnd();
}

// AfxGetAppName: the application's name (given to CWinApp, else the program's file name
// without extension); null without an application object.
LPCWSTR AfxGetAppName()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    app->resolveNames();
    return app->m_pszAppName;
}

// AfxGetInstanceHandle: the application's m_hInstance, null without an application
// object.
HINSTANCE AfxGetInstanceHandle()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_hInstance : nullptr;
}

// AfxGetResourceHandle: the instance handle: the program's resources are its own.
HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

// AfxMessageBox: the application's DoMessageBox; without an application object, a box
// with no owner and the caption "Error".
int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxW(nullptr, lpszText, nullptr, nType);
}
