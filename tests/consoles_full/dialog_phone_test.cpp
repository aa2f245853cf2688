// The contacts and call-log dialogs' operations that nothing in the program calls, run in
// one process on the dialog's own thread: the phone list, its order, and the rows added
// from outside.
#include <afxcmn.h>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "Calllog.h"
#include "HandFree.h"
#include "KavrenText.h"
#include "MainDlg.h"
#include "PhoneBook.h"
#include "unit_support.h"

namespace {

constexpr UINT WM_RUN_HERE = WM_APP + 0x300;

// The dialog classes with one more message: run a task on the dialog's thread.
LRESULT RunTask(LPARAM lParam)
{
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
}

class PhoneBookHere : public PhoneBook {
public:
    HWND List(int id) const { return ::GetDlgItem(m_hWnd, id); }
    LRESULT OnRunHere(WPARAM, LPARAM lParam) { return RunTask(lParam); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PhoneBookHere, PhoneBook)
    ON_MESSAGE(WM_RUN_HERE, OnRunHere)
END_MESSAGE_MAP()

class CalllogHere : public CCalllog {
public:
    HWND List(int id) const { return ::GetDlgItem(m_hWnd, id); }
    LRESULT OnRunHere(WPARAM, LPARAM lParam) { return RunTask(lParam); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CalllogHere, CCalllog)
    ON_MESSAGE(WM_RUN_HERE, OnRunHere)
END_MESSAGE_MAP()

// The dialog, modal on a user-interface thread of its own.
template <typename Dlg> class ModalRun {
public:
    explicit ModalRun(const char16_t* caption)
    {
        m_thread = std::thread([this] {
            Dlg dlg;
            m_dlg = &dlg;
            dlg.DoModal();
            m_dlg = nullptr;
            m_done = true;
        });
        vt::pumpUntil([&] { return (m_hWnd = FindWindowW(WC_DIALOGW, caption)) != nullptr || m_done; });
        if (m_hWnd)
            SendMessageW(m_hWnd, WM_NULL, 0, 0);
    }
    ~ModalRun()
    {
        if (!m_done && IsWindow(m_hWnd))
            PostMessageW(m_hWnd, WM_COMMAND, IDCANCEL, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hWnd; }
    // Runs `task` with the dialog on its thread; returns when it is done.
    void here(const std::function<void(Dlg&)>& task)
    {
        std::function<void()> call = [&] { task(*m_dlg); };
        SendMessageW(m_hWnd, WM_RUN_HERE, 0, reinterpret_cast<LPARAM>(&call));
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_done { false };
    Dlg* m_dlg = nullptr;
    HWND m_hWnd = nullptr;
};

std::string narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

int itemCount(HWND list)
{
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

// The texts of a list view's items in one column.
std::vector<std::string> items(HWND list, int column = 0)
{
    std::vector<std::string> out;
    for (int i = 0; i < itemCount(list); ++i) {
        WCHAR text[128] = {};
        LVITEMW item {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        out.push_back(narrow(CString(text)));
    }
    return out;
}

LPARAM itemData(HWND list, int index)
{
    LVITEMW item {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

class PhoneOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.valid());
        ASSERT_EQ(m_sim.command("reset").rfind("ok", 0), 0u);
    }
    void phones(const std::string& words) { ASSERT_EQ(m_sim.command("output GetPhoneList " + words).rfind("ok", 0), 0u); }
    size_t phoneListCalls()
    {
        size_t calls = 0;
        for (const auto& line : m_sim.client().journal())
            calls += !line.callback && line.name == "KAVREN_GetPhoneList";
        return calls;
    }
    vt::SimControl m_sim;
};

TEST_F(PhoneOperations, FillPhoneListListsEachNameOnceSortedWithoutSymbian)
{
    // Walked from the last record: "Nokia" is listed before "Nok", which it begins with.
    phones("\"Nok|\" \"Nokia|Contacts\" \"Symbian|\" \"apple|\" \"Zeta|\" \"Apple|\" \"Nokia|\" \"Nokia|SIM\"");
    ModalRun<PhoneBookHere> run(u"PhoneBook");
    ASSERT_NE(run.hwnd(), nullptr);
    run.here([&](PhoneBookHere& dlg) {
        EXPECT_EQ(dlg.FillPhoneList(), 1);
        HWND list = dlg.List(IDC_PB_PHONELIST);
        // Names that differ in case only are both listed, in the order they were added.
        EXPECT_EQ(items(list), (std::vector<std::string> { "Apple", "apple", "Nok", "Nokia", "Zeta" }));
        for (int i = 0; i < itemCount(list); ++i) {
            const auto* field = reinterpret_cast<const WCHAR*>(itemData(list, i));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(narrow(FieldText(field, 63)), items(list)[static_cast<size_t>(i)]) << "item data is the record's name";
        }
        // The list is fetched once; a second fill adds nothing.
        EXPECT_EQ(dlg.FillPhoneList(), 1);
        EXPECT_EQ(itemCount(list), 5);
    });
    EXPECT_EQ(phoneListCalls(), 2u);
}

TEST_F(PhoneOperations, ListPhoneEntriesListsTheEntriesOfOnePhoneExactly)
{
    phones("\"Nokia|Contacts\" \"nokia|Other\" \"Nokia|\" \"Nokia|SIM\" \"Nokia 6300|Work\" \"Nokia|Contacts\" "
           "\"Samsung|Phone\" \"Nokia|address\"");
    ModalRun<PhoneBookHere> run(u"PhoneBook");
    ASSERT_NE(run.hwnd(), nullptr);
    run.here([&](PhoneBookHere& dlg) {
        std::u16string_view phone = u"Nokia";
        phone.copy(dlg.m_szPhoneName, phone.size());
        EXPECT_EQ(dlg.ListPhoneEntries(), 1);
        EXPECT_EQ(items(dlg.List(IDC_PB_PHONELIST)), (std::vector<std::string> { "address", "Contacts", "SIM" }));
    });
}

struct NoListCase {
    const char* what;
    std::string command;
};

TEST_F(PhoneOperations, WithoutAPhoneListBothAnswerZero)
{
    const NoListCase cases[] = {
        { "NoPhones", "output GetPhoneList clear" },
        { "NegativeCount", "switch count GetPhoneList -3" },
        // 16777216 records of 256 bytes do not fit a 32-bit device: refused like a failed allocation.
        { "TooMany", "switch count GetPhoneList 16777216" },
        { "SecondCallFindsNone", "switch change GetPhoneList -1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(m_sim.command("reset").rfind("ok", 0), 0u);
        if (std::string(c.what) == "SecondCallFindsNone")
            phones("\"Solo|\"");
        ASSERT_EQ(m_sim.command(c.command).rfind("ok", 0), 0u);
        ModalRun<PhoneBookHere> run(u"PhoneBook");
        ASSERT_NE(run.hwnd(), nullptr);
        run.here([&](PhoneBookHere& dlg) {
            EXPECT_EQ(dlg.FillPhoneList(), 0);
            EXPECT_EQ(dlg.ListPhoneEntries(), 0);
            EXPECT_EQ(itemCount(dlg.List(IDC_PB_PHONELIST)), 0);
        });
    }
}

struct CompareCase {
    std::u16string a;
    std::u16string b;
    int order;
};

TEST(PhoneListOrder, ComparesUpperCasedNamesAndAnswersZeroForEqualOnes)
{
    const CompareCase cases[] = {
        { u"abc", u"ABD", -1 },
        { u"b", u"A", 1 },
        { u"Same", u"sAME", 0 },
        { u"", u"a", -1 },
        { u"a", u"", 1 },
        { u"", u"", 0 },
        { u"Nok", u"Nokia", -1 },
    };
    for (const auto& c : cases) {
        WCHAR a[KAVREN_NAME_CHARS] = {};
        WCHAR b[KAVREN_NAME_CHARS] = {};
        c.a.copy(a, c.a.size());
        c.b.copy(b, c.b.size());
        EXPECT_EQ(PhoneBook::CompareListItems(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), 0), c.order)
            << std::string(c.a.begin(), c.a.end()) << " / " << std::string(c.b.begin(), c.b.end());
    }
    // Two unterminated fields are read to the 63 characters a name shows, not beyond.
    WCHAR full[2][KAVREN_NAME_CHARS + 8];
    for (auto& field : full)
        std::fill(std::begin(field), std::end(field), u'x');
    full[1][KAVREN_NAME_CHARS - 1] = u'y';
    full[1][KAVREN_NAME_CHARS + 2] = u'z';
    EXPECT_EQ(PhoneBook::CompareListItems(reinterpret_cast<LPARAM>(full[0]), reinterpret_cast<LPARAM>(full[1]), 0), 0);
}

TEST_F(PhoneOperations, AddContactRowsGoesToTheOpenContactsDialogOnly)
{
    ModalRun<PhoneBookHere> run(u"PhoneBook");
    ASSERT_NE(run.hwnd(), nullptr);
    KAVREN_CONTACT ann {};
    std::u16string_view(u"Ann").copy(ann.name, 3);
    std::u16string_view(u"0700").copy(ann.cellNumber, 4);
    std::u16string_view(u"0800").copy(ann.homeNumber, 4);
    KAVREN_CONTACT nameless {};
    std::u16string_view(u"0900").copy(nameless.cellNumber, 4);
    run.here([&](PhoneBookHere& dlg) {
        // No contacts dialog named: nothing happens.
        PhoneBook::AddContactRows(0, &ann);
        g_pPhoneBookDlg = &dlg;
        PhoneBook::AddContactRows(0, nullptr);
        PhoneBook::AddContactRows(0, reinterpret_cast<const KAVREN_CONTACT*>(1));
        PhoneBook::AddContactRows(0, &nameless);
        HWND list = dlg.List(IDC_PB_CONTACTS);
        EXPECT_EQ(itemCount(list), 0);
        PhoneBook::AddContactRows(0, &ann);
        EXPECT_EQ(items(list), (std::vector<std::string> { "Ann(Home)", "Ann(Cell)" }));
        EXPECT_EQ(items(list, 1), (std::vector<std::string> { "0800", "0700" }));
        g_pPhoneBookDlg = nullptr;
    });
}

TEST_F(PhoneOperations, AddCalllogRowGoesToTheOpenCallLogDialogOnly)
{
    ModalRun<CalllogHere> run(u"Calllog");
    ASSERT_NE(run.hwnd(), nullptr);
    KAVREN_CALLLOG_ITEM named {};
    std::u16string_view(u"Bo").copy(named.name, 2);
    std::u16string_view(u"555").copy(named.number, 3);
    KAVREN_CALLLOG_ITEM numberOnly {};
    std::u16string_view(u"666").copy(numberOnly.number, 3);
    run.here([&](CalllogHere& dlg) {
        EXPECT_EQ(CCalllog::AddCalllogRow(7, &named), 7) << "no call-log dialog named";
        g_pCalllogDlg = &dlg;
        // Addresses below 2, read as signed numbers, are not records.
        for (intptr_t bad : { intptr_t { 0 }, intptr_t { 1 }, intptr_t { -16 }, INTPTR_MIN })
            EXPECT_EQ(CCalllog::AddCalllogRow(9, reinterpret_cast<const KAVREN_CALLLOG_ITEM*>(bad)), 9);
        HWND list = dlg.List(IDC_CL_LIST);
        EXPECT_EQ(itemCount(list), 0);
        EXPECT_EQ(CCalllog::AddCalllogRow(3, &numberOnly), 3);
        EXPECT_EQ(CCalllog::AddCalllogRow(4, &named), 4);
        EXPECT_EQ(items(list), (std::vector<std::string> { "Bo", "666" }));
        EXPECT_EQ(items(list, 1), (std::vector<std::string> { "555", "" }));
        g_pCalllogDlg = nullptr;
    });
}

} // namespace
