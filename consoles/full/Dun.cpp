// CDun: the library's dial-up database (countries, then their providers) and the
// dial-up connection of the current device.
#include "Dun.h"

#include <cstdlib>

#include <kavren/KAVREN.h>

#include "KavrenLoader.h"
#include "KavrenText.h"

IMPLEMENT_DYNAMIC(CDun, CDialog)

BEGIN_MESSAGE_MAP(CDun, CDialog)
    ON_BN_CLICKED(IDC_DUN_GETCOUNTRY, OnGetCountry)
    ON_BN_CLICKED(IDC_DUN_GETPROVIDER, OnGetProvider)
    ON_BN_CLICKED(IDC_DUN_DAIL, OnDail)
    ON_BN_CLICKED(IDC_DUN_HANGUP, OnHangUp)
END_MESSAGE_MAP()

CDun::CDun(CWnd* pParent)
    : CDialog(IDD, pParent)
    , m_pDevAddr(nullptr)
    , m_listKind(LIST_NOTHING)
{
}

CDun::~CDun() = default;

void CDun::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DUN_LIST, m_list);
}

void CDun::OnGetCountry()
{
    if (CWnd* pButton = GetDlgItem(IDC_DUN_GETCOUNTRY))
        pButton->EnableWindow(FALSE);
    m_list.AddString(u"reading file....");
    m_listKind = LIST_NOTHING;
    int nCount = 0;
    if (theKavren.KAVREN_DUNGetCountry)
        theKavren.KAVREN_DUNGetCountry(nullptr, &nCount);
    if (nCount <= 0) {
        // No countries: an empty list of them.
        m_list.ResetContent();
        m_listKind = LIST_COUNTRIES;
    } else if (auto* pItems = static_cast<KAVREN_DUN_ITEM*>(std::calloc(static_cast<size_t>(nCount), sizeof(KAVREN_DUN_ITEM)))) {
        int nWritten = nCount;
        theKavren.KAVREN_DUNGetCountry(pItems, &nWritten);
        m_list.ResetContent();
        // Records the library did not write stay zeroed, without a name.
        AddItems(pItems, nCount);
        m_listKind = LIST_COUNTRIES;
        std::free(pItems);
    }
    // A failed allocation leaves "reading file...." in the list.
    if (CWnd* pButton = GetDlgItem(IDC_DUN_GETCOUNTRY))
        pButton->EnableWindow(TRUE);
}

void CDun::OnGetProvider()
{
    DWORD countryId = 0;
    if (!GetSelectedId(LIST_COUNTRIES, countryId))
        return;
    int nCount = 0;
    if (theKavren.KAVREN_DUNGetProvider)
        theKavren.KAVREN_DUNGetProvider(countryId, nullptr, &nCount);
    KAVREN_DUN_ITEM* pItems = nullptr;
    if (nCount > 0)
        pItems = static_cast<KAVREN_DUN_ITEM*>(std::calloc(static_cast<size_t>(nCount), sizeof(KAVREN_DUN_ITEM)));
    m_list.ResetContent();
    m_listKind = LIST_NOTHING;
    if (pItems) {
        int nWritten = nCount;
        theKavren.KAVREN_DUNGetProvider(countryId, pItems, &nWritten);
        AddItems(pItems, nCount);
        std::free(pItems);
    }
    if (pItems || nCount <= 0)
        m_listKind = LIST_PROVIDERS;
}

void CDun::OnDail()
{
    DWORD providerId = 0;
    if (!GetSelectedId(LIST_PROVIDERS, providerId))
        return;
    KAVREN_DUN_PARAMS params {};
    if (theKavren.KAVREN_DUNGetParams)
        theKavren.KAVREN_DUNGetParams(providerId, params.dialNumber, params.userName, params.password, params.reserved,
                                      params.initCommand);
    int result = -1;
    if (theKavren.KAVREN_DUNConnect)
        result = theKavren.KAVREN_DUNConnect(m_pDevAddr, params.dialNumber, params.userName, params.password,
                                             params.reserved, params.initCommand);
    MessageBox(result == 0 ? u"INTERNET OK" : u"INTERNET error!");
}

void CDun::OnHangUp()
{
    int result = -1;
    if (theKavren.KAVREN_Disconnect)
        result = theKavren.KAVREN_Disconnect(m_pDevAddr, KAVREN_SVC_DUN);
    MessageBox(result == 0 ? u"KAVREN_INTERNET Dis OK" : u"Dun Dis ERROR");
}

BOOL CDun::GetSelectedId(ListKind kind, DWORD& id) const
{
    if (m_listKind != kind)
        return FALSE;
    int nSel = m_list.GetCurSel();
    if (nSel == LB_ERR)
        return FALSE;
    id = static_cast<DWORD>(m_list.GetItemData(nSel));
    return TRUE;
}

void CDun::AddItems(const KAVREN_DUN_ITEM* pItems, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        if (!pItems[i].name[0])
            continue;
        int nIndex = m_list.AddString(FieldText(pItems[i].name, KAVREN_NAME_CHARS));
        if (nIndex >= 0)
            m_list.SetItemData(nIndex, pItems[i].id);
    }
}
