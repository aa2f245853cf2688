// DUN: the dial-up page: an Internet connection through the device's dial-up service,
// with a provider chosen from the library's countries and providers, with one key, or
// with the page's first preset.
#pragma once

#include <afxwin.h>

#include <kavren/KAVREN.h>

#include "resource.h"

class DUN : public CDialog {
public:
    explicit DUN(CWnd* pParent = nullptr);

    enum { IDD = IDD_DUN };

    // The device to dial through, set before the page is shown; null: none.
    void SetDevice(const BYTE* pAddr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    KAVREN_BD_ADDR m_addr;
    BOOL m_bAddrSet;
    // Countries, then providers; each line's item data is its id. Sorted.
    CListBox m_list;

    afx_msg void OnGetCountry();
    afx_msg void OnGetProvider();
    afx_msg void OnDial();
    afx_msg void OnHangUp();
    afx_msg void OnOneKeyToDial();
    afx_msg void OnCustomDun();

    DECLARE_MESSAGE_MAP()

private:
    // Adds each record that has a name, with its id.
    void AddItems(const KAVREN_DUN_ITEM* pItems, int nCount);
    // The selected line's id; FALSE without a selection.
    BOOL SelectedId(DWORD& id) const;
    // "INTERNET OK", or "INTERNET error!" with button 1048 enabled again.
    void ShowConnectResult(int result);
    void EnableItem(int nID, BOOL bEnable);
};
