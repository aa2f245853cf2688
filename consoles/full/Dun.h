// CDun: dial-up networking through the current phone: country, provider, dial, hang up.
#pragma once

#include <afxwin.h>

#include <kavren/KAVREN.h>

#include "resource.h"

class CDun : public CDialog {
    DECLARE_DYNAMIC(CDun)
public:
    explicit CDun(CWnd* pParent = nullptr);
    ~CDun() override;

    enum { IDD = IDD_DUN };

    // The current device, set by the opener before DoModal.
    BYTE* m_pDevAddr;
    // Countries or providers, each line's item data its id.
    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void OnGetCountry();
    afx_msg void OnGetProvider();
    afx_msg void OnDail();
    afx_msg void OnHangUp();

    DECLARE_MESSAGE_MAP()

private:
    // What the list's lines are: an id is handed to the library only as what it is.
    enum ListKind { LIST_NOTHING, LIST_COUNTRIES, LIST_PROVIDERS };
    ListKind m_listKind;

    // The selected line's id when the list holds `kind`.
    BOOL GetSelectedId(ListKind kind, DWORD& id) const;
    // Adds each record that has a name, in the list's sorted order, with its id.
    void AddItems(const KAVREN_DUN_ITEM* pItems, int nCount);
};
