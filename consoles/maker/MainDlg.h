// CMainDlg: Sorvane's main page: stack start, search, paired devices, pairing, a
// device's services, connections, and the buttons that open the other pages.
#pragma once

#include <afxwin.h>

#include <kavren/KAVREN.h>

#include "resource.h"

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* pParent = nullptr);

    enum { IDD = IDD_SORVANE_DIALOG };
    // The devices one search lists; later ones are not listed.
    enum { MAX_FOUND = 255 };
    // The paired devices one Record fetches.
    enum { MAX_SHORTCUTS = 260 };
    // What the list shows: devices (item data: an address or null) or services (item
    // data: the sign-extended service class).
    enum { LIST_DEVICES = 0, LIST_SERVICES = 1 };

    // The library's events, on the page's thread.
    void OnDeviceFound(BOOL bFinished, const KAVREN_DEVICE_INFO& info);
    void OnConnectEvent(BOOL bConnected, const BYTE* pAddr, short code);
    void OnPairResult(BOOL bSucceeded, const BYTE* pAddr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // The devices of the current search, one slot per list line.
    KAVREN_BD_ADDR m_foundAddrs[MAX_FOUND];
    // The paired devices of the last Record, one slot per list line.
    KAVREN_BD_ADDR m_shortcutAddrs[MAX_SHORTCUTS];
    HICON m_hIcon;
    CListBox m_list;
    // The device the last device-taking button chose, kept as a value.
    KAVREN_BD_ADDR m_curAddr;
    BOOL m_bCurAddrSet;
    // Device lines the running or last search added; where the next one goes.
    int m_nFoundCount;
    // The service class of the services line last connected.
    short m_nServiceClass;
    int m_nListMode;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnBlueInit();
    afx_msg void OnSearchDevice();
    afx_msg void OnDestroy();
    afx_msg void OnSetting();
    afx_msg void OnRecord();
    afx_msg void OnPairDevice();
    afx_msg void OnUnPairDevice();
    afx_msg void OnGetServices();
    afx_msg void OnConnect();
    afx_msg void OnDisConnect();
    afx_msg void OnHandFree();
    afx_msg void OnA2DP();
    afx_msg void OnDUN();
    afx_msg void OnSPP();
    afx_msg void OnFTP();
    afx_msg void OnRFTest();
    afx_msg LRESULT OnKavrenConnect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKavrenPair(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKavrenFound(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Device-taking: FALSE without a selected line; in devices mode the line's device
    // (none for a line without one) becomes the current device.
    BOOL TakeDevice();
    // The device of a devices-mode line, or null.
    const BYTE* LineDevice(int nIndex) const;
    void SetCurrentDevice(const BYTE* pAddr);
    void EnableItem(int nID, BOOL bEnable);
};
