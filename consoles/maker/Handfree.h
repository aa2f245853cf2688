// Handfree: the phone page: keys or receives a number, dials, answers, hangs up, moves the
// call's audio between phone and device, shows the call state the library reports, and
// opens the DTMF keypad, the contacts and the call-log pages.
#pragma once

#include <afxwin.h>

#include "LibraryEvents.h"
#include "resource.h"

class Handfree : public CDialog {
public:
    explicit Handfree(CWnd* pParent = nullptr);
    ~Handfree() override;

    enum { IDD = IDD_HANDFREE };

    // A hands-free event on the page's thread; `number` is the UTF-8 number events 10
    // and 11 carry (the callback's copy), or null.
    void OnHfEvent(UINT event, const HFEVENT_PARAM* number);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CEdit m_edit;
    CListBox m_status;
    // What the keys typed; the edit may show an incoming number instead.
    CString m_strKeyed;

    afx_msg void OnDail();
    afx_msg void OnClear();
    afx_msg void OnHangUp();
    afx_msg LRESULT OnDialerState(WPARAM wParam, LPARAM lParam);
    afx_msg void OnAnswer();
    afx_msg void OnPhoneBook();
    afx_msg void OnDTMF();
    afx_msg void OnTransfer();
    afx_msg void OnCallog();
    afx_msg LRESULT OnKavrenHfEvent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // A keypad key, from the message map's keypad entries.
    void AppendKey(WCHAR key);
    // The status list shows this line alone.
    void ShowStatus(LPCWSTR text);
    // The status line of events 5 to 8; FALSE for any other event.
    BOOL ShowCallState(UINT event);
};
