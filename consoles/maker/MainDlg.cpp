// CMainDlg: construction, layout, the buttons and the page's end.
#include "MainDlg.h"

#include <cstdlib>
#include <cstring>

#include "A2DP.h"
#include "DUN.h"
#include "FTP.h"
#include "Handfree.h"
#include "KavrenLoader.h"
#include "KavrenText.h"
#include "KeyForwarder.h"
#include "LibraryCallbacks.h"
#include "RFTest.h"
#include "SPP.h"
#include "Setting.h"

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_BLUEINIT, OnBlueInit)
    ON_BN_CLICKED(IDC_SEARCHDEVICE, OnSearchDevice)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_SETTING, OnSetting)
    ON_BN_CLICKED(IDC_RECORD, OnRecord)
    ON_BN_CLICKED(IDC_PAIRDEVICE, OnPairDevice)
    ON_BN_CLICKED(IDC_UNPAIRDEVICE, OnUnPairDevice)
    ON_BN_CLICKED(IDC_GETSERVICES, OnGetServices)
    ON_BN_CLICKED(IDC_CONNECT, OnConnect)
    ON_BN_CLICKED(IDC_DISCONNECT, OnDisConnect)
    ON_BN_CLICKED(IDC_HANDFREE, OnHandFree)
    ON_BN_CLICKED(IDC_A2DP, OnA2DP)
    ON_BN_CLICKED(IDC_DUN, OnDUN)
    ON_BN_CLICKED(IDC_SPP, OnSPP)
    ON_BN_CLICKED(IDC_FTP, OnFTP)
    ON_BN_CLICKED(IDC_RFTEST, OnRFTest)
    ON_MESSAGE(WM_KAVREN_CONNECT, OnKavrenConnect)
    ON_MESSAGE(WM_KAVREN_PAIR, OnKavrenPair)
    ON_MESSAGE(WM_KAVREN_FOUND, OnKavrenFound)
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* pParent)
    : CDialog(IDD, pParent)
    , m_foundAddrs {}
    , m_shortcutAddrs {}
    , m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME))
    , m_curAddr {}
    , m_bCurAddrSet(FALSE)
    , m_nFoundCount(0)
    , m_nServiceClass(0)
    , m_nListMode(LIST_DEVICES)
{
}

void CMainDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST, m_list);
}

BOOL CMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // From now on the library's callbacks reach this page.
    MainWindowTarget().Publish(m_hWnd);
    return TRUE;
}

void CMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!AfxIsDRAEnabled())
        return;
    BOOL bWide = GetSystemMetrics(SM_CXSCREEN) >= GetSystemMetrics(SM_CYSCREEN);
    UINT nTemplate = bWide ? IDD_SORVANE_DIALOG_WIDE : IDD_SORVANE_DIALOG;
    DRA::RelayoutDialog(AfxGetResourceHandle(), m_hWnd, MAKEINTRESOURCE(nTemplate));
}

void CMainDlg::OnBlueInit()
{
    EnableItem(IDC_BLUEINIT, FALSE);
    // An unbound KAVREN_Init fails like a failed start.
    if (!theKavren.KAVREN_Init || theKavren.KAVREN_Init() != 0) {
        MessageBox(u"KAVREN_Init ERROR");
        EnableItem(IDC_BLUEINIT, TRUE);
        return;
    }
    m_list.ResetContent();
    if (theKavren.KAVREN_RegisterConnectCallback)
        theKavren.KAVREN_RegisterConnectCallback(ConnectEventCallback);
    if (theKavren.KAVREN_RegisterPairCallback)
        theKavren.KAVREN_RegisterPairCallback(PairResultCallback);
    if (theKavren.KAVREN_RegPassThrCmdCbk)
        theKavren.KAVREN_RegPassThrCmdCbk(OnPassThroughCommand);
    m_list.AddString(u"BlueTooth Start");
}

void CMainDlg::OnSearchDevice()
{
    // What an earlier search still has queued belongs to it, not to this one.
    DiscardEventBlocks(m_hWnd, WM_KAVREN_FOUND, WM_KAVREN_FOUND);
    m_nListMode = LIST_DEVICES;
    m_list.ResetContent();
    m_list.AddString(u"Wait a moment ,Search....");
    m_nFoundCount = 0;
    if (theKavren.KAVREN_DeviceDiscovery)
        theKavren.KAVREN_DeviceDiscovery(DeviceFoundCallback);
}

void CMainDlg::OnDestroy()
{
    // No callback posts to this page any more; what is queued is dropped.
    MainWindowTarget().Withdraw(m_hWnd);
    DiscardEventBlocks(m_hWnd, WM_KAVREN_CONNECT, WM_KAVREN_FOUND);
    if (theKavren.KAVREN_RegisterConnectCallback)
        theKavren.KAVREN_RegisterConnectCallback(nullptr);
    // Whether or not BlueInit started it.
    if (theKavren.KAVREN_UnInit)
        theKavren.KAVREN_UnInit();
    CDialog::OnDestroy();
}

void CMainDlg::OnSetting()
{
    Setting dlg;
    dlg.DoModal();
}

void CMainDlg::OnRecord()
{
    m_list.ResetContent();
    m_nListMode = LIST_DEVICES;
    if (!theKavren.KAVREN_GetAllShortCuts)
        return;
    auto* pDevices = static_cast<KAVREN_DEVICE_INFO*>(std::calloc(MAX_SHORTCUTS, sizeof(KAVREN_DEVICE_INFO)));
    if (!pDevices)
        return;
    int nCount = MAX_SHORTCUTS;
    theKavren.KAVREN_GetAllShortCuts(pDevices, &nCount);
    // Never more than the records the buffer holds.
    if (nCount < 0)
        nCount = 0;
    if (nCount > MAX_SHORTCUTS)
        nCount = MAX_SHORTCUTS;
    for (int i = 0; i < nCount; ++i) {
        int nIndex = m_list.InsertString(i, FieldText(pDevices[i].name, KAVREN_NAME_CHARS));
        if (nIndex < 0 || nIndex >= MAX_SHORTCUTS)
            continue;
        std::memcpy(m_shortcutAddrs[nIndex], pDevices[i].addr, sizeof(KAVREN_BD_ADDR));
        m_list.SetItemDataPtr(nIndex, m_shortcutAddrs[nIndex]);
    }
    std::free(pDevices);
}

void CMainDlg::OnPairDevice()
{
    if (!TakeDevice() || !m_bCurAddrSet || !theKavren.KAVREN_PairDevice)
        return;
    // The outcome arrives through the pairing callback.
    if (theKavren.KAVREN_PairDevice(m_curAddr) == KAVREN_ALREADY_PAIRED)
        MessageBox(u"It has been paired！");
}

void CMainDlg::OnUnPairDevice()
{
    if (!TakeDevice() || !m_bCurAddrSet)
        return;
    // An unbound KAVREN_UnPairDevice fails like a failed unpairing.
    if (!theKavren.KAVREN_UnPairDevice || theKavren.KAVREN_UnPairDevice(m_curAddr) != 0) {
        MessageBox(u"Unpaired Fail！");
        return;
    }
    MessageBox(u"Unpaired Ok！");
    SetCurrentDevice(nullptr);
}

void CMainDlg::OnGetServices()
{
    if (!TakeDevice() || !m_bCurAddrSet)
        return;
    int nCount = 0;
    if (theKavren.KAVREN_GetRemoteServices)
        theKavren.KAVREN_GetRemoteServices(m_curAddr, nullptr, &nCount);
    if (nCount < 0)
        return;
    KAVREN_SERVICE_INFO* pServices = nullptr;
    if (nCount > 0) {
        pServices = static_cast<KAVREN_SERVICE_INFO*>(std::calloc(static_cast<size_t>(nCount), sizeof(KAVREN_SERVICE_INFO)));
        if (!pServices)
            return;
    }
    m_list.ResetContent();
    m_nListMode = LIST_SERVICES;
    if (pServices) {
        int nAllocated = nCount;
        theKavren.KAVREN_GetRemoteServices(m_curAddr, pServices, &nCount);
        if (nCount > nAllocated)
            nCount = nAllocated;
        for (int i = 0; i < nCount; ++i) {
            CString line;
            line.Format(u"%s(0x%04x)", static_cast<LPCWSTR>(FieldText(pServices[i].name, 80)),
                static_cast<int>(pServices[i].serviceClass));
            int nIndex = m_list.AddString(line);
            if (nIndex >= 0)
                m_list.SetItemData(nIndex, static_cast<DWORD_PTR>(static_cast<INT_PTR>(pServices[i].serviceClass)));
        }
        std::free(pServices);
    }
}

void CMainDlg::OnConnect()
{
    int nSel = m_list.GetCurSel();
    if (nSel == LB_ERR)
        return;
    if (m_nListMode == LIST_SERVICES) {
        m_nServiceClass = static_cast<short>(m_list.GetItemData(nSel));
        if (m_bCurAddrSet && theKavren.KAVREN_Connect
            && theKavren.KAVREN_Connect(m_curAddr, m_nServiceClass) == KAVREN_ALREADY_CONNECTED)
            MessageBox(u"Connected Already");
        return;
    }
    SetCurrentDevice(LineDevice(nSel));
    if (m_bCurAddrSet && theKavren.KAVREN_Connect)
        theKavren.KAVREN_Connect(m_curAddr, KAVREN_SVC_HF);
}

void CMainDlg::OnDisConnect()
{
    if (!m_bCurAddrSet || !theKavren.KAVREN_Disconnect)
        return;
    for (short code : { KAVREN_SVC_HF, KAVREN_SVC_FTP, KAVREN_SVC_SPP, KAVREN_SVC_DUN })
        theKavren.KAVREN_Disconnect(m_curAddr, code);
}

void CMainDlg::OnHandFree()
{
    Handfree dlg;
    dlg.DoModal();
}

void CMainDlg::OnA2DP()
{
    if (!m_bCurAddrSet)
        return;
    // The library's answer is read as one byte.
    auto isConnected = [this](short service) {
        return theKavren.KAVREN_IsConnected && static_cast<BYTE>(theKavren.KAVREN_IsConnected(m_curAddr, service)) != 0;
    };
    if (!isConnected(KAVREN_CLS_AVRCP_CT) && !isConnected(KAVREN_CLS_AVRCP_TG)) {
        // An unbound KAVREN_Connect fails like a failed connection.
        if (!theKavren.KAVREN_Connect || theKavren.KAVREN_Connect(m_curAddr, KAVREN_CLS_AVRCP_TG) != 0) {
            MessageBox(u"Connect AVRCP Fail");
            return;
        }
    }
    A2DP dlg;
    dlg.SetDevice(m_curAddr);
    dlg.DoModal();
}

void CMainDlg::OnDUN()
{
    if (!TakeDevice())
        return;
    DUN dlg;
    dlg.SetDevice(m_bCurAddrSet ? m_curAddr : nullptr);
    dlg.DoModal();
}

void CMainDlg::OnSPP()
{
    int nSel = m_list.GetCurSel();
    if (nSel != LB_ERR) {
        if (m_nListMode == LIST_SERVICES) {
            m_nServiceClass = static_cast<short>(m_list.GetItemData(nSel));
            if (m_bCurAddrSet && theKavren.KAVREN_Connect)
                theKavren.KAVREN_Connect(m_curAddr, m_nServiceClass);
        } else {
            SetCurrentDevice(LineDevice(nSel));
            if (m_bCurAddrSet && theKavren.KAVREN_Connect)
                theKavren.KAVREN_Connect(m_curAddr, KAVREN_SVC_SPP);
        }
    }
    // Without KAVREN_GetClientPort there is no port to open.
    HANDLE hPort = INVALID_HANDLE_VALUE;
    if (theKavren.KAVREN_GetClientPort) {
        CString port;
        port.Format(u"COM%d:", static_cast<int>(static_cast<WORD>(theKavren.KAVREN_GetClientPort())));
        hPort = CreateFileW(port, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    if (hPort == INVALID_HANDLE_VALUE) {
        MessageBox(u"COM ERROR");
        return;
    }
    // The page owns the port from here.
    SPP dlg;
    dlg.SetPort(hPort);
    dlg.DoModal();
}

void CMainDlg::OnFTP()
{
    if (TakeDevice() && m_bCurAddrSet && theKavren.KAVREN_Connect)
        theKavren.KAVREN_Connect(m_curAddr, KAVREN_SVC_FTP);
    FTP dlg;
    dlg.DoModal();
}

void CMainDlg::OnRFTest()
{
    CRFTest dlg;
    dlg.DoModal();
}

BOOL CMainDlg::TakeDevice()
{
    int nSel = m_list.GetCurSel();
    if (nSel == LB_ERR)
        return FALSE;
    if (m_nListMode == LIST_DEVICES)
        SetCurrentDevice(LineDevice(nSel));
    return TRUE;
}

const BYTE* CMainDlg::LineDevice(int nIndex) const
{
    // A device line's data points into one of the two tables; any other line has none.
    DWORD_PTR data = m_list.GetItemData(nIndex);
    auto slotOf = [data](const KAVREN_BD_ADDR* pTable, int nSlots) -> const BYTE* {
        auto first = reinterpret_cast<DWORD_PTR>(pTable);
        DWORD_PTR size = sizeof(KAVREN_BD_ADDR);
        if (data < first || data >= first + nSlots * size || (data - first) % size != 0)
            return nullptr;
        return pTable[(data - first) / size];
    };
    if (const BYTE* pSlot = slotOf(m_foundAddrs, MAX_FOUND))
        return pSlot;
    return slotOf(m_shortcutAddrs, MAX_SHORTCUTS);
}

void CMainDlg::SetCurrentDevice(const BYTE* pAddr)
{
    m_bCurAddrSet = pAddr != nullptr;
    if (pAddr)
        std::memcpy(m_curAddr, pAddr, sizeof(KAVREN_BD_ADDR));
    else
        std::memset(m_curAddr, 0, sizeof(KAVREN_BD_ADDR));
}

void CMainDlg::EnableItem(int nID, BOOL bEnable)
{
    if (CWnd* pItem = GetDlgItem(nID))
        pItem->EnableWindow(bEnable);
}
