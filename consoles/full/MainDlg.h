// CMainDlg: the console's main dialog: stack start and stop, device list and event log.
#pragma once

#include <afxwin.h>

#include <kavren/KAVREN.h>

#include "resource.h"

class HandFree;
class PhoneBook;
struct HFEVENT_PARAM;

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* pParent = nullptr);
    ~CMainDlg() override;

    enum { IDD = IDD_VANTOREL_DIALOG };
    // The addresses one search or one Record can list.
    enum { MAX_ADDRS = 255 };

    // The library's events, on the dialog's thread.
    void OnConnectEvent(BOOL bConnected, const BYTE* pAddr, short code);
    void OnPairResult(BOOL bSucceeded, const BYTE* pAddr);
    void OnDeviceFound(BOOL bFinished, const KAVREN_DEVICE_INFO& info);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    HICON m_hIcon;
    CListBox m_list;
    // The open hands-free dialog, while its DoModal runs.
    HandFree* m_pHandFreeDlg;
    // Devices the running or last search listed; where the next one goes in the list.
    int m_nFoundCount;
    // The current device (all zeros: none yet); the sub-dialogs get this pointer.
    BYTE* m_pCurAddr;
    KAVREN_BD_ADDR m_sppAddr;
    KAVREN_BD_ADDR m_foundAddrs[MAX_ADDRS];
    KAVREN_BD_ADDR m_shortcutAddrs[MAX_ADDRS];
    BOOL m_bSPPConnected;
    // The COM port of the serial-port link, shown on the SPP button while it is up.
    int m_nSPPPort;
    CFont m_font;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnStart();
    afx_msg void OnQuit();
    afx_msg void OnSearchDevice();
    afx_msg void OnConnect();
    afx_msg void OnDisConnect();
    afx_msg void OnSetting();
    afx_msg void OnTest();
    afx_msg void OnDail();
    afx_msg void OnA2DP();
    afx_msg void OnRecord();
    afx_msg void OnPhoneBook();
    afx_msg LRESULT OnDialerState(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDUN();
    afx_msg void OnSiri();
    afx_msg void OnEndSiri();
    afx_msg void OnSPP();
    afx_msg void OnClear();
    afx_msg LRESULT OnKavrenConnect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKavrenPair(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKavrenFound(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKavrenHfEvent(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // The list's selected device line becomes the current device.
    void TakeSelection();
    BOOL HasCurrentDevice() const;
    // The search's wait line, found by its item data whatever lines came before it.
    int FindWaitLine() const;
    void EnableItem(int nID, BOOL bEnable);
    void ShowSPPCaption();
    // The wait line's item data.
    static const BYTE s_waitLineMarker;
    // Frees the library events still queued for this window in [first, last].
    void DiscardEvents(UINT first, UINT last);
    // The hands-free dialog on the current device, modal; m_pHandFreeDlg names it meanwhile.
    void RunHandFreeDialog();
    // A hands-free event: the library's, with its copied parameter, or another program's,
    // with none. The open hands-free dialog takes every one.
    void OnHfEvent(UINT event, const HFEVENT_PARAM* param);
};

// The contacts dialog while the PhoneBook button has it open, else null.
extern PhoneBook* g_pPhoneBookDlg;
