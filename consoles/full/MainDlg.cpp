// CMainDlg: construction, layout, the buttons and the dialog's end.
#include "MainDlg.h"

#include <cstdlib>
#include <cstring>

#include "A2DP.h"
#include "AutoTest.h"
#include "Dun.h"
#include "HandFree.h"
#include "KavrenLoader.h"
#include "KavrenText.h"
#include "LibraryCallbacks.h"
#include "PhoneBook.h"
#include "PowerMonitor.h"
#include "Setting.h"
#include "StackState.h"

PhoneBook* g_pPhoneBookDlg = nullptr;

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_START, OnStart)
    ON_BN_CLICKED(IDC_QUIT, OnQuit)
    ON_BN_CLICKED(IDC_SEARCHDEVICE, OnSearchDevice)
    ON_BN_CLICKED(IDC_CONNECT, OnConnect)
    ON_BN_CLICKED(IDC_DISCONNECT, OnDisConnect)
    ON_BN_CLICKED(IDC_SETTING, OnSetting)
    ON_BN_CLICKED(IDC_TEST, OnTest)
    ON_BN_CLICKED(IDC_DAIL, OnDail)
    ON_BN_CLICKED(IDC_A2DP, OnA2DP)
    ON_BN_CLICKED(IDC_RECORD, OnRecord)
    ON_BN_CLICKED(IDC_PHONEBOOK, OnPhoneBook)
    ON_REGISTERED_MESSAGE(WM_ZUROUTMSG_DIALERSTATE, OnDialerState)
    ON_BN_CLICKED(IDC_DUN, OnDUN)
    ON_BN_CLICKED(IDC_SIRI, OnSiri)
    ON_BN_CLICKED(IDC_ENDSIRI, OnEndSiri)
    ON_BN_CLICKED(IDC_SPP, OnSPP)
    ON_BN_CLICKED(IDC_CLEAR, OnClear)
    ON_MESSAGE(WM_KAVREN_CONNECT, OnKavrenConnect)
    ON_MESSAGE(WM_KAVREN_PAIR, OnKavrenPair)
    ON_MESSAGE(WM_KAVREN_FOUND, OnKavrenFound)
    ON_MESSAGE(WM_KAVREN_HFEVENT, OnKavrenHfEvent)
END_MESSAGE_MAP()

const BYTE CMainDlg::s_waitLineMarker = 0;

CMainDlg::CMainDlg(CWnd* pParent)
    : CDialog(IDD, pParent)
    , m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME))
    , m_pHandFreeDlg(nullptr)
    , m_nFoundCount(0)
    , m_pCurAddr(static_cast<BYTE*>(std::calloc(1, sizeof(KAVREN_BD_ADDR))))
    , m_sppAddr {}
    , m_foundAddrs {}
    , m_shortcutAddrs {}
    , m_bSPPConnected(FALSE)
    , m_nSPPPort(0)
{
}

CMainDlg::~CMainDlg()
{
    // Normally freed by OnDestroy; here when the window never existed.
    std::free(m_pCurAddr);
}

void CMainDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST, m_list);
}

BOOL CMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // From now on the stack may be started, and the library's callbacks reach this window.
    CStackLock().SetOpen(TRUE);
    MainWindowTarget().Publish(m_hWnd);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    static const int kOffUntilConnected[] = { IDC_DAIL, IDC_A2DP, IDC_CONNECT, IDC_DISCONNECT, IDC_PHONEBOOK,
                                              IDC_DUN, IDC_SPP };
    for (int nID : kOffUntilConnected)
        EnableItem(nID, FALSE);
    CheckRadioButton(IDC_RADIO_140, IDC_RADIO_DEFAULT, IDC_RADIO_DEFAULT);

    LOGFONT lf {};
    lf.lfHeight = 16;
    std::u16string_view face = u"宋体";
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    m_font.CreateFontIndirect(&lf);
    m_list.SetFont(&m_font);

    StartPowerMonitor();

    std::memset(m_sppAddr, 0, sizeof(m_sppAddr));
    m_bSPPConnected = FALSE;
    return TRUE;
}

void CMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!AfxIsDRAEnabled())
        return;
    UINT nTemplate = DRA::GetDisplayMode() == DRA::Portrait ? IDD_VANTOREL_DIALOG : IDD_VANTOREL_DIALOG_WIDE;
    DRA::RelayoutDialog(AfxGetResourceHandle(), m_hWnd, MAKEINTRESOURCE(nTemplate));
    // The relayout gives the buttons their template texts; the SPP button's comes from state.
    if (m_bSPPConnected)
        ShowSPPCaption();
}

void CMainDlg::OnDestroy()
{
    // No callback posts to this window any more; what is queued is dropped.
    MainWindowTarget().Withdraw(m_hWnd);
    StopPowerMonitor();
    DiscardEvents(WM_KAVREN_CONNECT, WM_KAVREN_FOUND);
    DiscardEvents(WM_KAVREN_HFEVENT, WM_KAVREN_HFEVENT);
    {
        // Whoever started the stack, it stops before the library is freed.
        CStackLock stack;
        if (stack.IsRunning()) {
            if (theKavren.KAVREN_UnInit)
                theKavren.KAVREN_UnInit();
            stack.SetRunning(FALSE);
        }
        stack.SetOpen(FALSE);
    }
    std::free(m_pCurAddr);
    m_pCurAddr = nullptr;
    CDialog::OnDestroy();
}

void CMainDlg::OnStart()
{
    EnableItem(IDC_START, FALSE);
    if (IsDlgButtonChecked(IDC_RADIO_140) == BST_CHECKED) {
        if (theKavren.KAVREN_SetIntegrateTL)
            theKavren.KAVREN_SetIntegrateTL(2);
    } else if (IsDlgButtonChecked(IDC_RADIO_173) == BST_CHECKED) {
        if (theKavren.KAVREN_SetIntegrateTL)
            theKavren.KAVREN_SetIntegrateTL(1);
    }
    BOOL bStarted = FALSE;
    {
        CStackLock stack;
        // An unbound KAVREN_Init fails like a failed start.
        if (stack.IsOpen() && theKavren.KAVREN_Init && theKavren.KAVREN_Init() == 0) {
            stack.SetRunning(TRUE);
            bStarted = TRUE;
        }
    }
    if (!bStarted) {
        EnableItem(IDC_START, TRUE);
        m_list.AddString(u"BlueTooth StartFail");
        return;
    }
    EnableItem(IDC_CONNECT, TRUE);
    EnableItem(IDC_SPP, TRUE);
    m_list.ResetContent();
    if (theKavren.KAVREN_RegisterConnectCallback)
        theKavren.KAVREN_RegisterConnectCallback(ConnectEventCallback);
    if (theKavren.KAVREN_RegisterPairCallback)
        theKavren.KAVREN_RegisterPairCallback(PairResultCallback);
    if (theKavren.KAVREN_HFAP_RegisterCallback)
        theKavren.KAVREN_HFAP_RegisterCallback(0, HfEventCallback);
    m_list.AddString(u"BlueTooth Start");
}

void CMainDlg::OnQuit()
{
    {
        CStackLock stack;
        if (stack.IsRunning()) {
            if (theKavren.KAVREN_UnInit)
                theKavren.KAVREN_UnInit();
            stack.SetRunning(FALSE);
        }
    }
    EnableItem(IDC_START, TRUE);
    EndDialog(IDCANCEL);
}

void CMainDlg::OnSearchDevice()
{
    // What an earlier search still has queued belongs to it, not to this one.
    DiscardEvents(WM_KAVREN_FOUND, WM_KAVREN_FOUND);
    m_list.ResetContent();
    int nWait = m_list.AddString(u"Wait a moment ,Search....");
    if (nWait >= 0)
        m_list.SetItemDataPtr(nWait, const_cast<BYTE*>(&s_waitLineMarker));
    m_nFoundCount = 0;
    if (theKavren.KAVREN_DeviceDiscovery)
        theKavren.KAVREN_DeviceDiscovery(DeviceFoundCallback);
}

void CMainDlg::OnConnect()
{
    TakeSelection();
    if (!HasCurrentDevice())
        return;
    int result = theKavren.KAVREN_Connect ? theKavren.KAVREN_Connect(m_pCurAddr, KAVREN_SVC_HF) : -1;
    if (result != 0)
        MessageBox(u"Connect HF Fail");
}

void CMainDlg::OnDisConnect()
{
    TakeSelection();
    if (m_pCurAddr && theKavren.KAVREN_Disconnect)
        theKavren.KAVREN_Disconnect(m_pCurAddr, KAVREN_SVC_HF);
}

void CMainDlg::OnSetting()
{
    Setting dlg;
    dlg.DoModal();
}

void CMainDlg::OnTest()
{
    CAutoTest dlg;
    dlg.DoModal();
}

void CMainDlg::OnDail()
{
    if (m_pCurAddr)
        RunHandFreeDialog();
}

void CMainDlg::OnA2DP()
{
    // An audio connection event without an address leaves no device to connect.
    if (!HasCurrentDevice())
        return;
    // Read as one byte, as the library's callers do.
    auto connected = [this](short service) {
        return theKavren.KAVREN_IsConnected && static_cast<BYTE>(theKavren.KAVREN_IsConnected(m_pCurAddr, service)) != 0;
    };
    if (!connected(KAVREN_CLS_AVRCP_CT) && !connected(KAVREN_CLS_AVRCP_TG)) {
        int result = theKavren.KAVREN_Connect ? theKavren.KAVREN_Connect(m_pCurAddr, KAVREN_CLS_AVRCP_TG) : -1;
        if (result != 0) {
            MessageBox(u"Connect AVRCP Fail");
            return;
        }
    }
    A2DP dlg;
    dlg.m_pDevAddr = m_pCurAddr;
    dlg.DoModal();
}

void CMainDlg::OnPhoneBook()
{
    PhoneBook dlg;
    g_pPhoneBookDlg = &dlg;
    dlg.DoModal();
    g_pPhoneBookDlg = nullptr;
}

void CMainDlg::OnDUN()
{
    if (!m_pCurAddr)
        return;
    // Dial-up runs over the phone's link; its hands-free link goes first.
    if (theKavren.KAVREN_IsConnected && static_cast<BYTE>(theKavren.KAVREN_IsConnected(m_pCurAddr, KAVREN_SVC_HF)) != 0
        && theKavren.KAVREN_Disconnect)
        theKavren.KAVREN_Disconnect(m_pCurAddr, KAVREN_SVC_HF);
    CDun dlg;
    dlg.m_pDevAddr = m_pCurAddr;
    dlg.DoModal();
}

void CMainDlg::RunHandFreeDialog()
{
    HandFree dlg(m_pCurAddr);
    m_pHandFreeDlg = &dlg;
    dlg.DoModal();
    m_pHandFreeDlg = nullptr;
}

void CMainDlg::OnRecord()
{
    m_list.ResetContent();
    if (!theKavren.KAVREN_GetAllShortCuts)
        return;
    int nCount = 0;
    theKavren.KAVREN_GetAllShortCuts(nullptr, &nCount);
    if (nCount <= 0)
        return;
    if (nCount > MAX_ADDRS)
        nCount = MAX_ADDRS;
    auto* pDevices = static_cast<KAVREN_DEVICE_INFO*>(std::calloc(static_cast<size_t>(nCount), sizeof(KAVREN_DEVICE_INFO)));
    if (!pDevices)
        return;
    int nWritten = nCount;
    theKavren.KAVREN_GetAllShortCuts(pDevices, &nWritten);
    int nListed = nWritten < nCount ? nWritten : nCount;
    for (int i = 0; i < nListed; ++i) {
        int nIndex = m_list.InsertString(i, FieldText(pDevices[i].name, KAVREN_NAME_CHARS));
        if (nIndex < 0 || nIndex >= MAX_ADDRS)
            continue;
        std::memcpy(m_shortcutAddrs[nIndex], pDevices[i].addr, sizeof(KAVREN_BD_ADDR));
        m_list.SetItemDataPtr(nIndex, m_shortcutAddrs[nIndex]);
    }
    std::free(pDevices);
}

void CMainDlg::OnSiri()
{
    if (theKavren.KAVREN_StartVoiceRecog)
        theKavren.KAVREN_StartVoiceRecog();
}

void CMainDlg::OnEndSiri()
{
    if (theKavren.KAVREN_StopVoiceRecog)
        theKavren.KAVREN_StopVoiceRecog();
}

void CMainDlg::OnSPP()
{
    if (m_bSPPConnected) {
        // A link reported without an address names no device: all zeros is none.
        if (theKavren.KAVREN_Disconnect && !IsNullAddress(m_sppAddr))
            theKavren.KAVREN_Disconnect(m_sppAddr, KAVREN_SVC_SPP);
        return;
    }
    TakeSelection();
    if (!HasCurrentDevice())
        return;
    int result = theKavren.KAVREN_Connect ? theKavren.KAVREN_Connect(m_pCurAddr, KAVREN_SVC_SPP) : -1;
    if (result != 0)
        MessageBox(u"Connect SPP Fail");
}

void CMainDlg::OnClear()
{
    m_list.ResetContent();
}

void CMainDlg::TakeSelection()
{
    int nSel = m_list.GetCurSel();
    if (nSel == LB_ERR || !m_pCurAddr)
        return;
    // Only device lines carry an address, and it lies in one of the two arrays.
    auto* pData = static_cast<const BYTE*>(m_list.GetItemDataPtr(nSel));
    for (const auto* pArray : { m_foundAddrs, m_shortcutAddrs }) {
        const BYTE* pFirst = pArray[0];
        const BYTE* pEnd = pArray[MAX_ADDRS];
        if (pData >= pFirst && pData < pEnd && (pData - pFirst) % sizeof(KAVREN_BD_ADDR) == 0) {
            std::memcpy(m_pCurAddr, pData, sizeof(KAVREN_BD_ADDR));
            return;
        }
    }
}

int CMainDlg::FindWaitLine() const
{
    int nCount = m_list.GetCount();
    for (int i = 0; i < nCount; ++i)
        if (m_list.GetItemDataPtr(i) == &s_waitLineMarker)
            return i;
    return LB_ERR;
}

BOOL CMainDlg::HasCurrentDevice() const
{
    return m_pCurAddr && !IsNullAddress(m_pCurAddr);
}

void CMainDlg::EnableItem(int nID, BOOL bEnable)
{
    if (CWnd* pItem = GetDlgItem(nID))
        pItem->EnableWindow(bEnable);
}

void CMainDlg::ShowSPPCaption()
{
    CString caption;
    caption.Format(u"SPP(%d)", m_nSPPPort);
    SetDlgItemText(IDC_SPP, caption);
}

void CMainDlg::DiscardEvents(UINT first, UINT last)
{
    DiscardEventBlocks(m_hWnd, first, last);
}
