// The class library's WinMain.
#include <afxwin.h>

#include <wince/user/platform.h>

namespace {

// The platforms on which the class library lets only one instance run.
bool enforcesSingleInstance()
{
    WCHAR platform[64] = {};
    if (!SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(platform), platform, 0))
        return false;
    std::u16string_view type = platform;
    return type == u"PocketPC" || type == u"Smartphone";
}

// True when another instance runs and was brought to the front: this one must end.
bool anotherInstanceRuns()
{
    std::u16string name = wince::user::modulePath();
    for (auto& c : name)
        if (c == u'\\')
            c = u'/';
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        return false;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        // The first instance keeps its mutex for its whole life and answers later ones.
        wince::user::serveInstanceActivation();
        return false;
    }
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (wince::user::activateRunningInstance()) {
            CloseHandle(mutex);
            return true;
        }
        HANDLE self = GetCurrentThread();
        int priority = GetThreadPriority(self);
        SetThreadPriority(self, THREAD_PRIORITY_IDLE);
        Sleep(250);
        SetThreadPriority(self, priority);
    }
    CloseHandle(mutex);
    return false;
}

} // namespace

int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        wince::debug::append(u"AfxWinMain: the program has no application object\r\n");
        return -1;
    }
    app->m_nThreadID = GetCurrentThreadId();
    AfxGetAppName();
    if (enforcesSingleInstance() && anotherInstanceRuns())
        return -1;
    if (!app->InitApplication())
        return app->ExitInstance();
    if (!app->InitInstance()) {
        CWnd* main = app->m_pMainWnd;
        if (main && main->m_hWnd)
            main->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
