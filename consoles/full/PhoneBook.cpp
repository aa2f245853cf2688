// PhoneBook: the contacts dialog.
#include "PhoneBook.h"

#include <cstdint>
#include <cstdlib>

#include "ConsoleMessages.h"
#include "DialogFont.h"
#include "KavrenLoader.h"
#include "KavrenText.h"
#include "MainDlg.h"
#include "PimStatusText.h"
#include "PostTarget.h"
#include "RecordArray.h"

namespace {

// The window the PIM callbacks post to: the open contacts dialog, or none.
CPostTarget& ContactsTarget()
{
    // The reference is bound on the first call, so the dialog and both callbacks share one target.
    static CPostTarget& target = CPostTarget::Create();
    return target;
}

// The dialog names a failed download by its status and shows no KAVREN_PIM_NEEDPATCH.
const PIM_STATUS_WORDING kContactsWording = { u"KAVREN_PIM_FAIL", FALSE };

// The record count the library writes on each KAVREN_PIMGetContacts call.
int s_nContactCount = 0;

// These are the field sizes handed to FieldText for a KAVREN_CONTACT; they must match the
// library's structure.
constexpr int kContactNameChars = 32;
constexpr int kContactNumberChars = 41;
// A row's name and the kind of its number.
constexpr int kLabelChars = 37;
// The phone names and entries the phone-list control shows.
constexpr int kPhoneTextChars = KAVREN_NAME_CHARS - 1;

} // namespace

IMPLEMENT_DYNAMIC(PhoneBook, CDialog)

BEGIN_MESSAGE_MAP(PhoneBook, CDialog)
    ON_BN_CLICKED(IDC_PB_SYNC, OnSync)
    ON_MESSAGE(WM_CONTACTS_EVENT, OnContactsEvent)
    ON_BN_CLICKED(IDC_PB_STOP, OnStop)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

PhoneBook::PhoneBook()
    : CDialog(IDD, nullptr)
    , m_szPhoneName {}
    , m_pPhones(nullptr)
    , m_nPhones(0)
{
}

PhoneBook::~PhoneBook()
{
    // The phone-list items keep pointers into this block, so it is not released between fills. It
    // is null if no list was ever fetched, which free accepts.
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
    // The base call runs DoDataExchange, which attaches the control members. Using m_contacts or
    // m_btnSync before it would act on no window.
    CDialog::OnInitDialog();
    // The control does not take ownership of the font, so it lives in a member that lasts as long
    // as the dialog.
    CreateDialogFont(m_font, 15);
    m_contacts.SetFont(&m_font, TRUE);
    // The window is published before a callback is registered, so that a status arriving at once
    // already has somewhere to go.
    ContactsTarget().Publish(m_hWnd);

    // The columns added below show only in report view, so the whole type field of the style is
    // replaced first.
    m_contacts.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    m_contacts.InsertColumn(0, u"NAME", LVCFMT_LEFT);
    m_contacts.SetColumnWidth(0, 80);
    m_contacts.InsertColumn(1, u"Number", LVCFMT_LEFT);
    m_contacts.SetColumnWidth(1, 118);
    m_contacts.DeleteAllItems();

    // From opening until Sync is pressed, the dialog listens for object-push contacts; OnSync
    // registers the download callback instead.
    if (theKavren.KAVREN_PIMRegisterCallback)
        theKavren.KAVREN_PIMRegisterCallback(OppContactsPimCallback);

    // The contacts the library already holds.
    s_nContactCount = 0;
    // The library is asked twice: with a null array it gives the count, and with a block of that
    // size it fills in the records. A result of 0 means success.
    if (theKavren.KAVREN_PIMGetContacts && theKavren.KAVREN_PIMGetContacts(nullptr, &s_nContactCount) == 0) {
        int nFirst = s_nContactCount;
        auto* pContacts = static_cast<KAVREN_CONTACT*>(AllocateRecords(nFirst, sizeof(KAVREN_CONTACT)));
        if (pContacts) {
            s_nContactCount = nFirst;
            theKavren.KAVREN_PIMGetContacts(pContacts, &s_nContactCount);
            // The second call can report a different count from the first, while the block has
            // room for nFirst records only, so both counts go into the limit.
            AddAllRows(pContacts, RecordsToRead(nFirst, s_nContactCount));
            std::free(pContacts);
        }
    }
    return TRUE;
}

void PhoneBook::OnDestroy()
{
    // A status that arrives from now on is dropped.
    ContactsTarget().Withdraw(m_hWnd);
    CDialog::OnDestroy();
}

void PhoneBook::OnSync()
{
    // Sync stays disabled while a download runs. OnContactsEvent enables it again when a status
    // arrives, and OnStop does so without waiting for one.
    m_btnSync.EnableWindow(FALSE);
    m_contacts.DeleteAllItems();
    // The callback is registered before the download starts, so that no early status is missed.
    if (theKavren.KAVREN_PIMRegisterCallback)
        theKavren.KAVREN_PIMRegisterCallback(ContactsPimCallback);
    if (theKavren.KAVREN_PIMStartUpdateContacts)
        theKavren.KAVREN_PIMStartUpdateContacts(nullptr);
}

void PhoneBook::OnStop()
{
    if (theKavren.KAVREN_PIMStopUpdate)
        theKavren.KAVREN_PIMStopUpdate();
    m_btnSync.EnableWindow(TRUE);
}

LRESULT PhoneBook::OnContactsEvent(WPARAM wParam, LPARAM)
{
    // Every status posted here ends the wait, whether it reports success or failure, so the button
    // comes back before the status is examined.
    m_btnSync.EnableWindow(TRUE);
    int status = static_cast<int>(wParam);
    switch (status) {
    case KAVREN_PIM_CONTACTS_READY: {
        s_nContactCount = 0;
        if (!theKavren.KAVREN_PIMGetContacts || theKavren.KAVREN_PIMGetContacts(nullptr, &s_nContactCount) != 0)
            break;
        int nFirst = s_nContactCount;
        KAVREN_CONTACT* pContacts = nullptr;
        // With no contacts no block is allocated, yet the list is still emptied below. If
        // allocation fails, the handler leaves before touching the rows.
        if (nFirst > 0) {
            pContacts = static_cast<KAVREN_CONTACT*>(AllocateRecords(nFirst, sizeof(KAVREN_CONTACT)));
            if (!pContacts)
                return 0;
            s_nContactCount = nFirst;
            theKavren.KAVREN_PIMGetContacts(pContacts, &s_nContactCount);
        }
        m_contacts.DeleteAllItems();
        AddAllRows(pContacts, RecordsToRead(nFirst, s_nContactCount));
        std::free(pContacts);
        break;
    }
    case KAVREN_PIM_OPP_READY: {
        if (!theKavren.KAVREN_PIMGetOppContacts)
            break;
        // The result of the counting call is not checked; nFirst starts at 0, so a call that
        // writes nothing counts as no contacts.
        int nFirst = 0;
        theKavren.KAVREN_PIMGetOppContacts(nullptr, &nFirst);
        KAVREN_OPP_CONTACT* pContacts = nullptr;
        int nSecond = 0;
        if (nFirst > 0) {
            pContacts = static_cast<KAVREN_OPP_CONTACT*>(AllocateRecords(nFirst, sizeof(KAVREN_OPP_CONTACT)));
            if (!pContacts)
                break;
            nSecond = nFirst;
            theKavren.KAVREN_PIMGetOppContacts(pContacts, &nSecond);
        }
        m_contacts.DeleteAllItems();
        int nCount = RecordsToRead(nFirst, nSecond);
        for (int i = 0; i < nCount; ++i)
            AddOppRows(pContacts[i]);
        std::free(pContacts);
        break;
    }
    default:
        if (LPCWSTR text = PimStatusText(status, kContactsWording))
            MessageBox(text);
        break;
    }
    return 1;
}

void PhoneBook::InsertRow(LPCWSTR name, LPCWSTR number)
{
    // Each row goes in at index 0, so later rows push earlier ones down: a contact with cell and
    // work numbers shows work above cell. The returned index is used for the second column, and is
    // negative if the insert failed.
    int nRow = m_contacts.InsertItem(0, name);
    if (nRow >= 0)
        m_contacts.SetItemText(nRow, 1, number);
}

void PhoneBook::AddRows(const KAVREN_CONTACT& contact)
{
    // A contact without a name gets no rows, even if it has numbers.
    CString name = FieldText(contact.name, kContactNameChars);
    if (name.IsEmpty())
        return;
    const struct {
        const WCHAR* number;
        LPCWSTR kind;
    } numbers[] = { { contact.cellNumber, u"(Cell)" }, { contact.homeNumber, u"(Home)" }, { contact.workNumber, u"(Work)" } };
    for (const auto& n : numbers) {
        CString number = FieldText(n.number, kContactNumberChars);
        if (number.IsEmpty())
            continue;
        // The kind is appended before the cut. A 31-character name plus the six characters of
        // "(Cell)" makes exactly 37 and is kept whole.
        CString label = name + n.kind;
        InsertRow(label.Left(kLabelChars), number);
    }
}

void PhoneBook::AddAllRows(const KAVREN_CONTACT* pContacts, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        AddRows(pContacts[i]);
}

void PhoneBook::AddOppRows(const KAVREN_OPP_CONTACT& contact)
{
    // String 0 is the name, repeated on the row of each filled string below. Without it the
    // contact is skipped.
    CString name = FieldText(contact.fields[0], KAVREN_OPP_FIELD_CHARS);
    if (name.IsEmpty())
        return;
    // Strings 5 and 8 to 10 are not shown.
    for (int field : { 2, 4, 3, 1, 6, 7 }) {
        CString text = FieldText(contact.fields[field], KAVREN_OPP_FIELD_CHARS);
        if (!text.IsEmpty())
            InsertRow(name, text);
    }
}

void PhoneBook::AddContactRows(DWORD, const KAVREN_CONTACT* pContact)
{
    // The address is compared as an integer so that 1 is turned away as well as null, before
    // anything is read through it.
    if (reinterpret_cast<uintptr_t>(pContact) <= 1)
        return;
    PhoneBook* pDlg = g_pPhoneBookDlg;
    // The pointer can be set while the dialog has no window, before creation or after destruction,
    // and rows can be added only to a live control.
    if (!pDlg || !::IsWindow(pDlg->GetSafeHwnd()))
        return;
    pDlg->AddRows(*pContact);
}

BOOL PhoneBook::FetchPhoneList()
{
    if (m_pPhones)
        return TRUE;
    // A failed read leaves m_pPhones null, so the next call tries again; after a success the same
    // array is reused.
    m_pPhones = ReadRecordArray<KAVREN_PHONE_INFO>(theKavren.KAVREN_GetPhoneList, m_nPhones);
    return m_pPhones != nullptr;
}

int PhoneBook::FindPhoneItem(LPCWSTR text) const
{
    int nCount = m_phoneList.GetItemCount();
    // The match is case-sensitive although the sort is not, so "Phone" and "PHONE" are listed as
    // two items.
    for (int i = 0; i < nCount; ++i)
        if (m_phoneList.GetItemText(i, 0) == text)
            return i;
    return -1;
}

void PhoneBook::AppendPhoneItem(LPCWSTR text, const WCHAR* pField)
{
    int nItem = m_phoneList.InsertItem(m_phoneList.GetItemCount(), text);
    // Only the pointer is stored, so pField must point into m_pPhones. CompareListItems reads the
    // names through it, as SortItems passes item data and not item text.
    if (nItem >= 0)
        m_phoneList.SetItemData(nItem, reinterpret_cast<DWORD_PTR>(pField));
}

int PhoneBook::FillPhoneList()
{
    if (!FetchPhoneList())
        return 0;
    // Going from the last record to the first, a repeated name is listed once and its item points
    // at the last record that bears it.
    for (int i = m_nPhones - 1; i >= 0; --i) {
        CString name = FieldText(m_pPhones[i].name, kPhoneTextChars);
        if (name != u"Symbian" && FindPhoneItem(name) < 0)
            AppendPhoneItem(name, m_pPhones[i].name);
    }
    m_phoneList.SortItems(CompareListItems, 0);
    return 1;
}

int PhoneBook::ListPhoneEntries()
{
    if (!FetchPhoneList())
        return 0;
    // The wanted name is compared whole and with regard to case, so m_szPhoneName must be set
    // beforehand exactly as the library spells it.
    CString wanted = FieldText(m_szPhoneName, PHONE_NAME_CHARS);
    for (int i = m_nPhones - 1; i >= 0; --i) {
        if (FieldText(m_pPhones[i].name, KAVREN_NAME_CHARS) != wanted)
            continue;
        CString entry = FieldText(m_pPhones[i].entryName, kPhoneTextChars);
        if (!entry.IsEmpty() && FindPhoneItem(entry) < 0)
            AppendPhoneItem(entry, m_pPhones[i].entryName);
    }
    m_phoneList.SortItems(CompareListItems, 0);
    return 1;
}

int CALLBACK PhoneBook::CompareListItems(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    CString a = FieldText(reinterpret_cast<const WCHAR*>(lParam1), kPhoneTextChars);
    CString b = FieldText(reinterpret_cast<const WCHAR*>(lParam2), kPhoneTextChars);
    // MakeUpper changes only the local copies, not the records. "alpha" and "Beta" compare as
    // "ALPHA" and "BETA", giving -1, whereas a plain comparison would put "Beta" first.
    int order = a.MakeUpper().Compare(b.MakeUpper());
    return order > 0 ? 1 : order < 0 ? -1 : 0;
}

void ContactsPimCallback(int status)
{
    // Only these statuses are forwarded, because OnContactsEvent takes whatever it receives as the
    // end of the download and enables Sync. The message carries just the status; the handler
    // fetches the records itself.
    switch (status) {
    case KAVREN_PIM_CONTACTS_READY:
    case KAVREN_PIM_FAIL:
    case KAVREN_PARAM_INVALID:
    case KAVREN_NO_CONN:
    case KAVREN_CALL_ALREADYEXIST:
        ContactsTarget().Post(WM_CONTACTS_EVENT, static_cast<WPARAM>(status), 0);
        break;
    default:
        break;
    }
}

void OppContactsPimCallback(int status)
{
    // Other statuses are ignored while this callback is registered, so download failures are not
    // reported through it.
    if (status == KAVREN_PIM_OPP_READY)
        ContactsTarget().Post(WM_CONTACTS_EVENT, static_cast<WPARAM>(status), 0);
}
