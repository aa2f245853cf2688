// DUN: the dial-up page.
#include "DUN.h"

#include <cstdlib>
#include <cstring>

#include "DunPresets.h"
#include "KavrenLoader.h"
#include "KavrenText.h"
#include "RecordArray.h"

// Turns button clicks into calls on the library, whose entry points may be unbound. One list box
// serves two stages: OnGetCountry fills it with countries, OnGetProvider replaces them with the
// providers of the selected country, and OnDial takes the id behind the line then selected. The
// three ways to connect end in ShowConnectResult, where any result but 0 is a failure. Connecting
// and hanging up do nothing until SetDevice has stored an address.
BEGIN_MESSAGE_MAP(DUN, CDialog)
    ON_BN_CLICKED(IDC_DUN_GETCOUNTRY, OnGetCountry)
    ON_BN_CLICKED(IDC_DUN_GETPROVIDER, OnGetProvider)
    ON_BN_CLICKED(IDC_DUN_DIAL, OnDial)
    ON_BN_CLICKED(IDC_DUN_HANGUP, OnHangUp)
    ON_BN_CLICKED(IDC_DUN_ONEKEY, OnOneKeyToDial)
    ON_BN_CLICKED(IDC_DUN_CUSTOM, OnCustomDun)
END_MESSAGE_MAP()

DUN::DUN(CWnd* pParent) : CDialog(IDD, pParent), m_addr {}, m_bAddrSet(FALSE) {}

void DUN::SetDevice(const BYTE* pAddr)
{
    // The flag alone tells whether m_addr is valid: a null pointer clears it but leaves the old
    // bytes in place.
    m_bAddrSet = pAddr != nullptr;
    if (pAddr)
        std::memcpy(m_addr, pAddr, sizeof(KAVREN_BD_ADDR));
}

void DUN::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DUN_LIST, m_list);
}

void DUN::EnableItem(int nID, BOOL bEnable)
{
    if (CWnd* pItem = GetDlgItem(nID))
        pItem->EnableWindow(bEnable);
}

void DUN::AddItems(const KAVREN_DUN_ITEM* pItems, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        CString name = FieldText(pItems[i].name, KAVREN_NAME_CHARS);
        if (name.IsEmpty())
            continue;
        // The list is sorted, so the new line can land anywhere. The id must go to the index
        // AddString returns, not to i; a negative index means the line was not added.
        int nIndex = m_list.AddString(name);
        if (nIndex >= 0)
            m_list.SetItemData(nIndex, pItems[i].id);
    }
}

BOOL DUN::SelectedId(DWORD& id) const
{
    int nSel = m_list.GetCurSel();
    if (nSel == LB_ERR)
        return FALSE;
    id = static_cast<DWORD>(m_list.GetItemData(nSel));
    return TRUE;
}

void DUN::OnGetCountry()
{
    EnableItem(IDC_DUN_GETCOUNTRY, FALSE);
    m_list.AddString(u"reading file....");
    int nFirst = 0;
    // Asked twice: first without a buffer to learn the count, then with one to fill. If the entry
    // point is unbound, nFirst stays 0 and the list ends up empty.
    if (theKavren.KAVREN_DUNGetCountry)
        theKavren.KAVREN_DUNGetCountry(nullptr, &nFirst);
    if (nFirst <= 0) {
        // No countries: an empty list of them.
        m_list.ResetContent();
    } else if (auto* pItems = static_cast<KAVREN_DUN_ITEM*>(AllocateRecords(nFirst, sizeof(KAVREN_DUN_ITEM)))) {
        int nSecond = nFirst;
        // Needs no test for an unbound entry point, since only the first call can have made nFirst
        // positive. The count may differ this time, so both counts go to RecordsToRead.
        theKavren.KAVREN_DUNGetCountry(pItems, &nSecond);
        m_list.ResetContent();
        AddItems(pItems, RecordsToRead(nFirst, nSecond));
        std::free(pItems);
    }
    EnableItem(IDC_DUN_GETCOUNTRY, TRUE);
}

void DUN::OnGetProvider()
{
    // Without a selected country there is no id to ask with.
    DWORD country = 0;
    if (!SelectedId(country))
        return;
    int nFirst = 0;
    if (theKavren.KAVREN_DUNGetProvider)
        theKavren.KAVREN_DUNGetProvider(country, nullptr, &nFirst);
    auto* pItems = static_cast<KAVREN_DUN_ITEM*>(AllocateRecords(nFirst, sizeof(KAVREN_DUN_ITEM)));
    // This drops the country lines with their item data, so the country's id had to be copied out
    // before.
    m_list.ResetContent();
    if (!pItems)
        return;
    int nSecond = nFirst;
    theKavren.KAVREN_DUNGetProvider(country, pItems, &nSecond);
    AddItems(pItems, RecordsToRead(nFirst, nSecond));
    std::free(pItems);
}

void DUN::ShowConnectResult(int result)
{
    if (result != 0) {
        MessageBox(u"INTERNET error!");
        EnableItem(IDC_DUN_DIAL, TRUE);
        return;
    }
    MessageBox(u"INTERNET OK");
}

void DUN::OnDial()
{
    DWORD provider = 0;
    if (!m_bAddrSet || !SelectedId(provider))
        return;
    // The button stays disabled after a successful dial. OnHangUp enables it again, or
    // ShowConnectResult does after a failure.
    EnableItem(IDC_DUN_DIAL, FALSE);
    // Zeroed, so that without KAVREN_DUNGetParams the connection is tried with five empty strings.
    KAVREN_DUN_PARAMS params {};
    if (theKavren.KAVREN_DUNGetParams)
        theKavren.KAVREN_DUNGetParams(provider, params.dialNumber, params.userName, params.password, params.reserved,
            params.initCommand);
    // The library may fill a string to its end: each is read to its size.
    for (WCHAR* text : { params.dialNumber, params.userName, params.password, params.reserved, params.initCommand })
        text[KAVREN_DUN_TEXT_CHARS - 1] = 0;
    // An unbound KAVREN_DUNConnect fails like a failed connection.
    int result = -1;
    if (theKavren.KAVREN_DUNConnect)
        result = theKavren.KAVREN_DUNConnect(m_addr, params.dialNumber, params.userName, params.password,
            params.reserved, params.initCommand);
    ShowConnectResult(result);
}

void DUN::OnHangUp()
{
    if (!m_bAddrSet)
        return;
    // An unbound entry point counts as a failed disconnect, and the dial button then keeps its
    // state.
    if (!theKavren.KAVREN_Disconnect || theKavren.KAVREN_Disconnect(m_addr, KAVREN_SVC_DUN) != 0) {
        MessageBox(u"Dun Dis ERROR");
        return;
    }
    EnableItem(IDC_DUN_DIAL, TRUE);
    MessageBox(u"KAVREN_INTERNET Dis OK");
}

void DUN::OnOneKeyToDial()
{
    if (!m_bAddrSet)
        return;
    int result = -1;
    if (theKavren.KAVREN_ConnectEx)
        result = theKavren.KAVREN_ConnectEx(m_addr, KAVREN_SVC_DUN, 0);
    ShowConnectResult(result);
}

void DUN::OnCustomDun()
{
    if (!m_bAddrSet)
        return;
    // Only the preset the page dials with is built.
    KAVREN_DUN_PARAMS preset;
    // The registry is read at each click, so a changed setting counts from the next one. The
    // result can be ignored because 1 is a valid number.
    BuildDunPreset(1, ReadDunPresetSettings(), preset);
    int result = -1;
    if (theKavren.KAVREN_DUNConnect)
        result = theKavren.KAVREN_DUNConnect(m_addr, preset.dialNumber, preset.userName, preset.password,
            preset.reserved, preset.initCommand);
    ShowConnectResult(result);
}
