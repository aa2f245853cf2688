// The application: CWinThread, CWinApp, WinMain and the global helpers.
#pragma once

#include <atomic>

#include <wince/afx/wnd.h>

namespace wince::afx {
// The main-window pointer: set on the user-interface thread and read by any thread
// (library callbacks reach the main dialog through it), so reads and writes are atomic.
class MainWindowPointer {
public:
    MainWindowPointer() = default;
    MainWindowPointer(const MainWindowPointer&) = delete;
    MainWindowPointer& operator=(CWnd* window)
    {
        m_window.store(window);
        return *this;
    }
    operator CWnd*() const { return m_window.load(); }
    CWnd* operator->() const { return m_window.load(); }
    template <typename T> explicit operator T*() const { return static_cast<T*>(m_window.load()); }

private:
    std::atomic<CWnd*> m_window { nullptr };
};
} // namespace wince::afx

class CWinThread : public CCmdTarget {
public:
    wince::afx::MainWindowPointer m_pMainWnd;
    DWORD m_nThreadID = 0;

    virtual BOOL InitInstance();
    // The message loop (only when InitInstance returns TRUE); ends with ExitInstance.
    virtual int Run();
    virtual int ExitInstance();
    virtual CWnd* GetMainWnd();

protected:
    int m_exitCode = 0;
};

class CWinApp : public CWinThread {
public:
    // Without a name the application takes its program's file name without extension.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszExeName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    LPCWSTR m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;

    virtual BOOL InitApplication();
    // Records the registry root of the application's profile settings.
    void SetRegistryKey(LPCWSTR lpszRegistryKey);
    HICON LoadIcon(UINT nIDResource) const;
    virtual int DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT nIDPrompt);

private:
    friend LPCWSTR AfxGetAppName();
    void resolveNames();
    std::u16string m_appName;
    std::u16string m_exeName;
    std::u16string m_registryKey;
};

CWinApp* AfxGetApp();
// The application's main window on the thread that runs the application; null on other
// threads (they have no thread object of the class library).
CWnd* AfxGetMainWnd();
LPCWSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// A message box owned as the class library does it, captioned with the application's name.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// The class library's WinMain: the single-instance rule on the platforms that enforce it
// ("PocketPC" and "Smartphone"), then InitInstance; returns the process's exit code.
int AfxWinMain();
