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

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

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

int CWinThread::ExitInstance()
{
    return m_exitCode;
}

CWnd* CWinThread::GetMainWnd()
{
    return m_pMainWnd;
}

CWinApp::CWinApp(LPCWSTR lpszAppName)
{
    if (lpszAppName) {
        m_appName = lpszAppName;
        m_pszAppName = m_appName.c_str();
    }
    m_nThreadID = GetCurrentThreadId();
    g_app = this;
}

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

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey)
{
    m_registryKey = lpszRegistryKey ? lpszRegistryKey : u"";
    m_pszRegistryKey = m_registryKey.c_str();
    resolveNames();
    m_pszProfileName = m_pszAppName;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

int CWinApp::DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT)
{
    return ::MessageBoxW(CWnd::GetSafeOwner_(nullptr), lpszPrompt, AfxGetAppName(), nType);
}

CWinApp* AfxGetApp()
{
    return g_app.load();
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    if (!app || app->m_nThreadID != GetCurrentThreadId())
        return nullptr;
    return app->GetMainWnd();
}

LPCWSTR AfxGetAppName()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    app->resolveNames();
    return app->m_pszAppName;
}

HINSTANCE AfxGetInstanceHandle()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxW(nullptr, lpszText, nullptr, nType);
}
