// HandFree: the console's telephone: keypad and number, dial, answer, hang up, mute,
// moving the call's audio, the three-way-call commands, and the hands-free events that
// arrive while it is open.
#pragma once

#include <afxwin.h>

#include "resource.h"

class CCalllog;
struct HFEVENT_PARAM;

class HandFree : public CDialog {
    DECLARE_DYNAMIC(HandFree)
public:
    // pAddr: the current device's address, which the opener keeps; not read here.
    explicit HandFree(BYTE* pAddr = nullptr);
    ~HandFree() override;

    enum { IDD = IDD_HANDFREE };

    BYTE* m_pAddr;

    // A hands-free event: the library's, with its copied parameter (the caller keeps the
    // block), or another program's, with none.
    void OnHfEvent(UINT event, const HFEVENT_PARAM* param);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CEdit m_edit;
    CListBox m_status;
    // What the keypad typed; the edit may hold other text (typed, or an event's number).
    CString m_strKeypad;
    CFont m_font;

    afx_msg void OnClear();
    afx_msg void OnDail();
    afx_msg void OnReDial();
    afx_msg void OnHangUp();
    afx_msg void OnAnswer();
    afx_msg void OnDTMF();
    afx_msg void OnMute();
    afx_msg void OnUnMute();
    afx_msg void OnTransfer();
    afx_msg void OnQuit();
    afx_msg LRESULT OnDialerState(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCalllog();
    afx_msg void OnHoldToAnswer();
    afx_msg void OnReleaseToAnswer();
    afx_msg void OnHoldInComing();
    afx_msg void OnRejectInComing();
    afx_msg void OnAcceptHoldInComing();
    afx_msg void OnRejectHoldInComing();
    afx_msg void OnGetCurrentCalls();
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // A keypad key, from the message map's keypad entries.
    void AppendKey(WCHAR key);
    // The status list shows this line alone.
    void ShowStatus(LPCWSTR text);
};

// The call-log dialog while its "Calllog" button has it open, else null.
extern CCalllog* g_pCalllogDlg;
