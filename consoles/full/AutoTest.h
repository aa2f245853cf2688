// CAutoTest: the stack stress test. A thread of its own starts and stops the stack in an
// endless cycle and logs each step in the dialog's list until the user stops it.
#pragma once

#include <afxwin.h>

#include "resource.h"

class CAutoTest : public CDialog {
    DECLARE_DYNAMIC(CAutoTest)
public:
    explicit CAutoTest(CWnd* pParent = nullptr);

    enum { IDD = IDD_AUTOTEST };

    CListBox m_list;
    // "OnOff" while idle, "Cancle" while the test runs.
    CButton m_btnOnOff;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Publishes the dialog for the test's thread.
    BOOL OnInitDialog() override;
    // Closing stops a running test first.
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnOnOff();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnTestLine(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTestEnded(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    void StartTest();
    // Clears the run's flag and waits (bounded) for its thread while the dialog keeps
    // handling messages; the button stays disabled until the thread has ended.
    void StopTest();
    // FALSE when a stop is under way: the dialog closes once it is over.
    BOOL StopBeforeClose(int nResult);
    // A run that this dialog started and whose thread has not ended.
    BOOL HasLiveRun() const;
    // TRUE once the test's thread has ended; handles the thread's messages meanwhile.
    BOOL WaitForTestThread(DWORD dwTimeout);

    BOOL m_bStopping;
    BOOL m_bCloseAfterStop;
    int m_nCloseResult;
};

// The test's thread; its argument is the run it belongs to. Returns 1.
DWORD AutoTestThread(LPVOID pRun);
