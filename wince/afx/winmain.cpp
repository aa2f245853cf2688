// The class library's WinMain.
#include <afxwin.h>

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

struct InstanceSearch {
    CString modulePath;
    HWND found = nullptr;
};

// The first top-level window whose process runs the same program (paths compared
// without regard to case).
BOOL CALLBACK findInstanceWindow(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<InstanceSearch*>(lParam);
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(hwnd, &pid))
        return TRUE;
    HANDLE process = OpenProcess(0, FALSE, pid);
    if (!process)
        return TRUE;
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(reinterpret_cast<HMODULE>(process), path, MAX_PATH);
    CloseHandle(process);
    if (length == 0 || search->modulePath.CompareNoCase(path) != 0)
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

// True when another instance runs and was brought to the front: this one must end. The
// mutex, named after the program's path, tells whether one runs; its window may not be
// there yet, so the search is repeated for up to ten seconds.
bool anotherInstanceRuns()
{
    WCHAR path[MAX_PATH] = {};
    if (!GetModuleFileNameW(nullptr, path, MAX_PATH))
        return false;
    CString name(path);
    name.Replace(u'\\', u'/');
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (!mutex)
        return false;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return false; // the first instance keeps its mutex for its whole life
    InstanceSearch search;
    search.modulePath = path;
    for (int attempt = 1; attempt <= 40; ++attempt) {
        EnumWindows(findInstanceWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            // The popup is asked for first: bringing the window forward activates it.
            HWND popup = GetLastActivePopup(search.found);
            SetForegroundWindow(search.found);
            if (popup && popup != search.found)
                SetForegroundWindow(popup);
            CloseHandle(mutex);
            return true;
        }
        if (attempt == 40)
            break;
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

// AfxWinMain: records the application's thread and name. On "PocketPC" and "Smartphone"
// platforms, when another instance runs and its window turns up within ten seconds, brings
// that window forward and returns -1. Otherwise InitApplication and InitInstance (a
// failure destroys the main window and returns ExitInstance), then Run. -1 with a debug
// line when the program has no application object.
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
