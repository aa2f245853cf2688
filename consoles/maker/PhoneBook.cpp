// PhoneBook: the contacts page.
#include "PhoneBook.h"

#include <cstdlib>

#include "ConsoleMessages.h"
#include "KavrenLoader.h"
#include "KavrenText.h"
#include "PimStatusBox.h"
#include "PostTarget.h"
#include "RecordArray.h"

namespace {

// The window ContactsPimCallback posts to: the open contacts page, or none.
CPostTarget& ContactsTarget()
{
    static CPostTarget& target = CPostTarget::Create();
    return target;
}

constexpr int kContactNameChars = 32;
constexpr int kContactNumberChars = 41;
// A phone record's name and entry fields.
constexpr int kPhoneFieldChars = KAVREN_NAME_CHARS;

// Cuts the text to the 63 characters that fit before the terminator: of 70 characters the first 63
// stay. The array is taken by reference, so only a buffer of exactly CHOSEN_CHARS compiles.
void CopyChosen(WCHAR (&chosen)[PhoneBook::CHOSEN_CHARS], const CString& text)
{
    LPCWSTR source = text;
    int length = text.GetLength() < PhoneBook::CHOSEN_CHARS - 1 ? text.GetLength() : PhoneBook::CHOSEN_CHARS - 1;
    for (int i = 0; i < length; ++i)
        chosen[i] = source[i];
    chosen[length] = 0;
}

} // namespace

BEGIN_MESSAGE_MAP(PhoneBook, CDialog)
    ON_BN_CLICKED(IDC_PB_SYNC, OnSync)
    ON_MESSAGE(WM_CONTACTS_EVENT, OnContactsEvent)
    ON_BN_CLICKED(IDC_PB_VIEW, OnView)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

PhoneBook::PhoneBook(CWnd* pParent)
    : CDialog(IDD, pParent)
    , m_pPhones(nullptr)
    , m_nPhones(0)
    , m_szChosenPhone {}
    , m_szChosenEntry {}
    , m_bPhoneListMode(FALSE)
{
}

PhoneBook::~PhoneBook()
{
    std::free(m_pPhones);
}

void PhoneBook::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PB_PHONELIST, m_phoneList);
    DDX_Control(pDX, IDC_PB_CONTACTS, m_contacts);
    DDX_Control(pDX, IDC_PB_SYNC, m_btnSync);
}

BOOL PhoneBook::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Published only after the base call has attached the controls through DoDataExchange, since
    // OnContactsEvent uses the button and both lists.
    ContactsTarget().Publish(m_hWnd);
    m_contacts.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    m_contacts.InsertColumn(0, u"NAME", LVCFMT_LEFT, 50);
    m_contacts.InsertColumn(1, u"Number", LVCFMT_LEFT, 50);
    m_contacts.DeleteAllItems();
    FillContacts(FALSE);
    return TRUE;
}

void PhoneBook::OnDestroy()
{
    // A status that arrives from now on is dropped.
    ContactsTarget().Withdraw(m_hWnd);
    CDialog::OnDestroy();
}

// Asks the library twice: first with a null array for the count, then with an array of that size.
// The count can change between the calls, so both counts decide how many records are read. A
// missing entry point or a failed first call answers TRUE and leaves the rows as they were.
BOOL PhoneBook::FillContacts(BOOL bRefill)
{
    int nFirst = 0;
    if (!theKavren.KAVREN_PIMGetContacts || theKavren.KAVREN_PIMGetContacts(nullptr, &nFirst) != 0)
        return TRUE;
    KAVREN_CONTACT* pContacts = nullptr;
    int nSecond = 0;
    if (nFirst > 0) {
        pContacts = static_cast<KAVREN_CONTACT*>(AllocateRecords(nFirst, sizeof(KAVREN_CONTACT)));
        if (!pContacts)
            return FALSE;
        nSecond = nFirst;
        theKavren.KAVREN_PIMGetContacts(pContacts, &nSecond);
    }
    // Emptied only after the allocation has succeeded, so a failure keeps the old rows on show.
    // With no contacts at all the list is still emptied.
    if (bRefill)
        m_contacts.DeleteAllItems();
    int nCount = RecordsToRead(nFirst, nSecond);
    for (int i = 0; i < nCount; ++i) {
        CString name = FieldText(pContacts[i].name, kContactNameChars);
        if (name.IsEmpty())
            continue;
        // Each row goes in at the top, so records A, B, C are listed as C, B, A. The number is
        // then set on the row InsertItem reports.
        int nRow = m_contacts.InsertItem(0, name);
        CString number = FieldText(pContacts[i].cellNumber, kContactNumberChars);
        if (nRow >= 0 && !number.IsEmpty())
            m_contacts.SetItemText(nRow, 1, number);
    }
    std::free(pContacts);
    return TRUE;
}

void PhoneBook::OnSync()
{
    m_btnSync.EnableWindow(FALSE);
    // The callback is registered before the update starts, so that the first status already finds
    // it.
    if (theKavren.KAVREN_PIMRegisterCallback)
        theKavren.KAVREN_PIMRegisterCallback(ContactsPimCallback);
    if (theKavren.KAVREN_PIMStartUpdateContacts)
        theKavren.KAVREN_PIMStartUpdateContacts(nullptr);
}

LRESULT PhoneBook::OnContactsEvent(WPARAM wParam, LPARAM)
{
    m_btnSync.EnableWindow(TRUE);
    int status = static_cast<int>(wParam);
    switch (status) {
    case KAVREN_PIM_CONTACTS_READY:
        if (!FillContacts(TRUE))
            return 0;
        break;
    case KAVREN_PIM_PHONELIST_READY:
        // From here OnView takes a selected line as a phone, not as an entry.
        m_bPhoneListMode = TRUE;
        FillPhoneList();
        break;
    default:
        if (LPCWSTR text = PimStatusBoxText(status))
            MessageBox(text);
        break;
    }
    return 1;
}

// Once fetched, the array is not replaced until the destructor frees it. The lists rely on that,
// because their item data point into its records. A failed fetch leaves the pointer null, and the
// next call tries again.
BOOL PhoneBook::FetchPhones()
{
    if (m_pPhones)
        return TRUE;
    m_pPhones = ReadRecordArray<KAVREN_PHONE_INFO>(theKavren.KAVREN_GetPhoneList, m_nPhones);
    return m_pPhones != nullptr;
}

void PhoneBook::AddUniqueLine(const WCHAR* pField, int& nInserted)
{
    CString text = FieldText(pField, kPhoneFieldChars);
    // Exact equality: a prefix would hide "Car" behind "Car 2".
    int nLines = m_phoneList.GetItemCount();
    for (int i = 0; i < nLines; ++i)
        if (m_phoneList.GetItemText(i, 0) == text)
            return;
    // nInserted is both the count and the next position, so the caller starts it at 0 on an
    // emptied list and sorts only after the last line is in.
    int nItem = m_phoneList.InsertItem(nInserted, text);
    if (nItem < 0)
        return;
    m_phoneList.SetItemData(nItem, reinterpret_cast<DWORD_PTR>(pField));
    ++nInserted;
}

void PhoneBook::FillPhoneList()
{
    if (!FetchPhones())
        return;
    // The list may show one phone's entries: it shows phones only.
    m_phoneList.DeleteAllItems();
    int nInserted = 0;
    for (int i = m_nPhones - 1; i >= 0; --i) {
        if (FieldText(m_pPhones[i].name, kPhoneFieldChars) == u"Symbian")
            continue;
        AddUniqueLine(m_pPhones[i].name, nInserted);
    }
    m_phoneList.SortItems(CompareListItems, 0);
}

// Expects an empty list, as OnView leaves it: AddUniqueLine compares with every line present, so a
// leftover phone line would suppress an entry of the same name. Records without an entry name are
// skipped.
void PhoneBook::FillEntryList()
{
    if (!FetchPhones())
        return;
    CString chosen = FieldText(m_szChosenPhone, CHOSEN_CHARS);
    int nInserted = 0;
    for (int i = m_nPhones - 1; i >= 0; --i) {
        if (FieldText(m_pPhones[i].name, kPhoneFieldChars) != chosen || !m_pPhones[i].entryName[0])
            continue;
        AddUniqueLine(m_pPhones[i].entryName, nInserted);
    }
    m_phoneList.SortItems(CompareListItems, 0);
}

// Works in two steps. With phones listed, it remembers the selected phone and replaces the list by
// that phone's entries; with entries listed, it starts the synchronisation for the remembered
// phone. Only the first selected line counts.
void PhoneBook::OnView()
{
    POSITION pos = m_phoneList.GetFirstSelectedItemPosition();
    if (!pos)
        return;
    int nSel = m_phoneList.GetNextSelectedItem(pos);
    if (nSel < 0)
        return;
    if (m_bPhoneListMode) {
        // Read before the lines are deleted, and stored before FillEntryList, which filters the
        // records by m_szChosenPhone.
        if (auto* pName = reinterpret_cast<const WCHAR*>(m_phoneList.GetItemData(nSel)))
            CopyChosen(m_szChosenPhone, FieldText(pName, kPhoneFieldChars));
        m_bPhoneListMode = FALSE;
        m_phoneList.DeleteAllItems();
        FillEntryList();
        return;
    }
    CopyChosen(m_szChosenEntry, m_phoneList.GetItemText(nSel, 0));
    // The library synchronises the chosen phone's book, whichever entry was chosen.
    if (theKavren.KAVREN_PIMStartUpdateContacts)
        theKavren.KAVREN_PIMStartUpdateContacts(m_szChosenPhone);
}

int CALLBACK PhoneBook::CompareListItems(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    CString a = FieldText(reinterpret_cast<const WCHAR*>(lParam1), kPhoneFieldChars);
    CString b = FieldText(reinterpret_cast<const WCHAR*>(lParam2), kPhoneFieldChars);
    // MakeUpper changes only the local copies, not the records. "car" and "CAR" compare as equal
    // here, yet AddUniqueLine, which compares exactly, keeps both lines.
    int order = a.MakeUpper().Compare(b.MakeUpper());
    return order > 0 ? 1 : order < 0 ? -1 : 0;
}

// Touches no member of the page and only posts, so the lists are changed from the page's message
// loop, whichever thread the library calls on. A new status must be added here as well as in
// OnContactsEvent to reach the page.
void ContactsPimCallback(int status)
{
    switch (status) {
    case KAVREN_PIM_CONTACTS_READY:
    case KAVREN_PIM_FAIL:
    case KAVREN_PIM_NEEDPATCH:
    case KAVREN_PIM_PHONELIST_READY:
    case KAVREN_PARAM_INVALID:
    case KAVREN_NO_CONN:
    case KAVREN_CALL_ALREADYEXIST:
        ContactsTarget().Post(WM_CONTACTS_EVENT, static_cast<WPARAM>(status), 0);
        break;
    default:
        break;
    }
}
