// PhoneBook: the contacts page: the contacts the library synchronised from the phone,
// with their mobile numbers, and the phones and phone books the library knows, one of
// which the user can choose to synchronise.
#pragma once

#include <afxcmn.h>

#include <kavren/KAVREN.h>

#include "resource.h"

class PhoneBook : public CDialog {
public:
    explicit PhoneBook(CWnd* pParent = nullptr);
    ~PhoneBook() override;

    enum { IDD = IDD_PHONEBOOK };
    enum { CHOSEN_CHARS = 64 };

    // The order of the phone list's lines: item data are name fields of the phone
    // records, compared in upper case; equal names answer 0.
    static int CALLBACK CompareListItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CListCtrl m_phoneList;
    CListCtrl m_contacts;
    CButton m_btnSync;
    // The phone records, fetched at most once; the page owns them.
    KAVREN_PHONE_INFO* m_pPhones;
    int m_nPhones;
    WCHAR m_szChosenPhone[CHOSEN_CHARS];
    WCHAR m_szChosenEntry[CHOSEN_CHARS];
    // On while the phone list shows phones, off while it shows one phone's entries.
    BOOL m_bPhoneListMode;

    afx_msg void OnSync();
    afx_msg LRESULT OnContactsEvent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnView();
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // Fills the contacts list from the library; `bRefill` empties it first. FALSE when
    // the allocation failed.
    BOOL FillContacts(BOOL bRefill);
    BOOL FetchPhones();
    void FillPhoneList();
    void FillEntryList();
    // Adds a line for `text` (its record field `pField` as item data) unless a line
    // shows exactly that text; `nInserted` counts the lines added.
    void AddUniqueLine(const WCHAR* pField, int& nInserted);
};

// The library's PIM callback of this page: posts the statuses the page shows as
// WM_CONTACTS_EVENT to the open contacts page, and drops them when none is open.
void ContactsPimCallback(int status);
