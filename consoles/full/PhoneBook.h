// PhoneBook: the contacts dialog: the connected phone's phone book downloaded through the
// library, and contacts the library received by object push, as rows of name and number.
#pragma once

#include <afxcmn.h>

#include <kavren/KAVREN.h>

#include "resource.h"

class PhoneBook : public CDialog {
    DECLARE_DYNAMIC(PhoneBook)
public:
    PhoneBook();
    ~PhoneBook() override;

    enum { IDD = IDD_PHONEBOOK };
    enum { PHONE_NAME_CHARS = 128 };

    // Adds the rows of one contact at the top of the open contacts dialog's list (a
    // record address of 0 or 1 adds nothing).
    static void AddContactRows(DWORD dwIgnored, const KAVREN_CONTACT* pContact);
    // Fills the hidden phone-list control with the phones' names (the list is fetched
    // once); 1 when there is a phone list, else 0.
    int FillPhoneList();
    // Fills it with the entries of the phone named m_szPhoneName; 1 when there is a
    // phone list, else 0.
    int ListPhoneEntries();
    // The phone-list control's order: item data are 64-character name fields, compared
    // without regard to case; equal names answer 0.
    static int CALLBACK CompareListItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

    // The phone whose entries ListPhoneEntries lists.
    WCHAR m_szPhoneName[PHONE_NAME_CHARS];

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CListCtrl m_phoneList;
    CListCtrl m_contacts;
    CButton m_btnSync;
    // The phone list once fetched, kept until the dialog goes.
    KAVREN_PHONE_INFO* m_pPhones;
    int m_nPhones;
    CFont m_font;

    afx_msg void OnSync();
    afx_msg LRESULT OnContactsEvent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnStop();
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // One contact's rows at the top of the list: cell, home, work.
    void AddRows(const KAVREN_CONTACT& contact);
    // Every record's rows, in array order.
    void AddAllRows(const KAVREN_CONTACT* pContacts, int nCount);
    void AddOppRows(const KAVREN_OPP_CONTACT& contact);
    void InsertRow(LPCWSTR name, LPCWSTR number);
    BOOL FetchPhoneList();
    // The index of the phone-list item whose text is exactly `text`, else -1.
    int FindPhoneItem(LPCWSTR text) const;
    void AppendPhoneItem(LPCWSTR text, const WCHAR* pField);
};

// The library's PIM callbacks of this dialog: they post WM_CONTACTS_EVENT to the open
// contacts dialog, and drop the status when none is open.
void ContactsPimCallback(int status);
void OppContactsPimCallback(int status);
