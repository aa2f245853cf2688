// CMainDlg: the library's events, handled on the dialog's thread.
#include "MainDlg.h"

#include <cstring>

#include "HandFree.h"
#include "KavrenLoader.h"
#include "KavrenText.h"
#include "LibraryCallbacks.h"
#include "MainWindowEvents.h"

namespace {

// The remote name of `pAddr` as the library reports it into a zeroed 64-character buffer.
CString RemoteName(const BYTE* pAddr)
{
    // With a null address or an unresolved library function the buffer stays all zeros, so callers
    // get an empty name and need no error path.
    WCHAR name[KAVREN_NAME_CHARS] = {};
    if (pAddr && theKavren.KAVREN_GetRemoteName)
        theKavren.KAVREN_GetRemoteName(pAddr, name);
    return FieldText(name, KAVREN_NAME_CHARS);
}

} // namespace

LRESULT CMainDlg::OnKavrenConnect(WPARAM, LPARAM lParam)
{
    DeliverConnectEvent(*this, lParam);
    return 0;
}

LRESULT CMainDlg::OnKavrenPair(WPARAM, LPARAM lParam)
{
    DeliverPairResult(*this, lParam);
    return 0;
}

LRESULT CMainDlg::OnKavrenFound(WPARAM, LPARAM lParam)
{
    // The box has no owner window, so the dialog stays enabled while it is up. The box runs its
    // own message loop, so further library events can be handled before this handler returns.
    if (DeliverDeviceFound(*this, lParam))
        ::MessageBoxW(nullptr, u"Device Discovery Completed", u"Hint", MB_OK);
    return 0;
}

void CMainDlg::OnConnectEvent(BOOL bConnected, const BYTE* pAddr, short code)
{
    CString name;
    // This runs for connects and disconnects alike, so the device of the latest event with an
    // address becomes the current one. The bytes are copied into the existing buffer rather than
    // the pointer being replaced, because the sub-dialogs hold that same pointer.
    if (pAddr) {
        name = RemoteName(pAddr);
        if (m_pCurAddr)
            std::memcpy(m_pCurAddr, pAddr, sizeof(KAVREN_BD_ADDR));
    }
    // The text stays empty for a service code the switches do not list, and the caption is then
    // left as it was.
    CString text;
    if (bConnected) {
        switch (code) {
        case KAVREN_SVC_HF:
            text.Format(u"Connect  with %s And service is HF", static_cast<LPCWSTR>(name));
            break;
        case KAVREN_SVC_A2DP:
            text.Format(u"Connect  with %s And service is A2DP", static_cast<LPCWSTR>(name));
            break;
        case KAVREN_SVC_DUN:
            text.Format(u"Connect  with %s And service is Internet", static_cast<LPCWSTR>(name));
            break;
        case KAVREN_SVC_FTP:
            text.Format(u"Connect  with %s And service is Ftp", static_cast<LPCWSTR>(name));
            break;
        case KAVREN_SVC_SPP:
            if (pAddr)
                std::memcpy(m_sppAddr, pAddr, sizeof(KAVREN_BD_ADDR));
            m_bSPPConnected = TRUE;
            // The port has to be stored before ShowSPPCaption runs, since the SPP button shows it.
            // The cast keeps the low 16 bits, giving 0 to 65535; 0 also stands for a library
            // without the function.
            m_nSPPPort = theKavren.KAVREN_GetClientPort ? static_cast<WORD>(theKavren.KAVREN_GetClientPort()) : 0;
            ShowSPPCaption();
            text.Format(u"Connect  with %s And service is SPP(%d)", static_cast<LPCWSTR>(name), m_nSPPPort);
            break;
        case KAVREN_SVC_A2DP_STREAM:
            text = u"A2DP streaming Start";
            break;
        case KAVREN_SVC_NFC:
            text = u"NFC Nearby";
            break;
        default:
            break;
        }
        if (!text.IsEmpty())
            SetWindowText(text);
        // Only the HF and A2DP links change these buttons. HF swaps Connect for the call
        // functions, while A2DP enables its own button and leaves Connect alone.
        if (code == KAVREN_SVC_HF) {
            EnableItem(IDC_DAIL, TRUE);
            EnableItem(IDC_DISCONNECT, TRUE);
            EnableItem(IDC_PHONEBOOK, TRUE);
            EnableItem(IDC_DUN, TRUE);
            EnableItem(IDC_CONNECT, FALSE);
        } else if (code == KAVREN_SVC_A2DP) {
            EnableItem(IDC_A2DP, TRUE);
        }
        return;
    }

    switch (code) {
    case KAVREN_SVC_HF:
        text.Format(u"Disconnect  with %s And service is HF", static_cast<LPCWSTR>(name));
        break;
    case KAVREN_SVC_A2DP:
        text.Format(u"Disconnect  with %s And service is A2DP", static_cast<LPCWSTR>(name));
        break;
    case KAVREN_SVC_DUN:
        text.Format(u"Disconnect  with %s And service is Internet", static_cast<LPCWSTR>(name));
        break;
    case KAVREN_SVC_FTP:
        text.Format(u"Disconnect  with %s And service is Ftp", static_cast<LPCWSTR>(name));
        break;
    case KAVREN_SVC_SPP:
        // The address and port of the last link are not cleared here, so m_bSPPConnected is what
        // tells whether they are current.
        m_bSPPConnected = FALSE;
        SetDlgItemText(IDC_SPP, u"SPP");
        text.Format(u"Disconnect  with %s And service is SPP", static_cast<LPCWSTR>(name));
        break;
    case KAVREN_SVC_A2DP_STREAM:
        text = u"A2DP streaming Over";
        break;
    case KAVREN_SVC_NFC:
        text = u"NFC Leave";
        break;
    default:
        break;
    }
    // This must mirror the connect branch above: a button enabled there for a service has to be
    // disabled here, or it stays usable after the link has gone.
    if (code == KAVREN_SVC_HF) {
        EnableItem(IDC_DAIL, FALSE);
        EnableItem(IDC_DISCONNECT, FALSE);
        EnableItem(IDC_PHONEBOOK, FALSE);
        EnableItem(IDC_DUN, FALSE);
        EnableItem(IDC_CONNECT, TRUE);
    } else if (code == KAVREN_SVC_A2DP) {
        EnableItem(IDC_A2DP, FALSE);
    }
    if (!text.IsEmpty())
        SetWindowText(text);
}

void CMainDlg::OnPairResult(BOOL bSucceeded, const BYTE* pAddr)
{
    if (bSucceeded) {
        // Only asked, not shown.
        RemoteName(pAddr);
        return;
    }
    MessageBox(u"Pair Error!");
}

void CMainDlg::OnDeviceFound(BOOL bFinished, const KAVREN_DEVICE_INFO& info)
{
    // On the finishing call `info` is not read. The wait line is looked up afresh because device
    // and event lines may have moved it, and the count is kept for the devices already listed.
    if (bFinished) {
        int nWait = FindWaitLine();
        if (nWait != LB_ERR)
            m_list.DeleteString(static_cast<UINT>(nWait));
        return;
    }
    // Beyond the address array a device is not listed.
    if (m_nFoundCount < 0 || m_nFoundCount >= MAX_ADDRS)
        return;
    // A device that reports no name is listed by its address, so its line is never blank.
    CString text = FieldText(info.name, KAVREN_NAME_CHARS);
    if (text.IsEmpty())
        text = AddressText(info.addr);
    // Inserting at m_nFoundCount keeps the devices together ahead of other lines: with two listed,
    // the third goes in at index 2 and whatever stood there moves down. A negative result means
    // that the list box refused the line.
    int nIndex = m_list.InsertString(m_nFoundCount, text);
    if (nIndex < 0 || nIndex >= MAX_ADDRS)
        return;
    std::memcpy(m_foundAddrs[nIndex], info.addr, sizeof(KAVREN_BD_ADDR));
    // The line points at the dialog's own array slot, not at `info`, which need not outlive this
    // call. The slot must therefore keep its address for as long as the line is listed.
    m_list.SetItemDataPtr(nIndex, m_foundAddrs[nIndex]);
    ++m_nFoundCount;
}

LRESULT CMainDlg::OnKavrenHfEvent(WPARAM wParam, LPARAM lParam)
{
    // `param` holds the block for the whole handler, even while a modal hands-free dialog runs
    // inside OnHfEvent, which only borrows the pointer.
    auto param = TakeEventBlock<HFEVENT_PARAM>(lParam);
    OnHfEvent(static_cast<UINT>(wParam), param.get());
    return 1;
}

LRESULT CMainDlg::OnDialerState(WPARAM wParam, LPARAM)
{
    // Another program's post: lParam is not ours to read. While a hands-free dialog is
    // open the message is that dialog's, which receives its own.
    UINT event = static_cast<UINT>(wParam);
    // An event that needs its parameter is dropped here, because there is none to pass on.
    if (!m_pHandFreeDlg && !HfEventNeedsParam(event))
        OnHfEvent(event, nullptr);
    return 1;
}

void CMainDlg::OnHfEvent(UINT event, const HFEVENT_PARAM* param)
{
    // The open hands-free dialog takes every event and keeps no pointer to the parameter.
    // While it is being made or closed, an event opens no second one.
    if (m_pHandFreeDlg) {
        if (::IsWindow(m_pHandFreeDlg->GetSafeHwnd()))
            m_pHandFreeDlg->OnHfEvent(event, param);
        // This return also covers a dialog object whose window does not exist at the moment: the
        // event is then dropped and not written to the list.
        return;
    }
    switch (event) {
    case KAVREN_HFP_EV_DIALING_IND:
    case KAVREN_HFP_EV_INCOMING_IND:
        // A call begins: the telephone opens, and this handler waits until it closes.
        if (m_pCurAddr)
            RunHandFreeDialog();
        break;
    case KAVREN_HFP_EV_NETWORK_AVAILABLE_IND:
        m_list.AddString(u"[Extend]NetWorkAvailable");
        break;
    case KAVREN_HFP_EV_NETWORK_UNAVAILABLE_IND:
        m_list.AddString(u"[Extend]NetWork UnAvailable");
        break;
    case KAVREN_HFP_EV_SIGNAL_IND:
    case KAVREN_HFP_EV_BATTERY_IND: {
        if (!param)
            break;
        WCHAR line[20] = {};
        LPCWSTR format = event == KAVREN_HFP_EV_SIGNAL_IND ? u"Sngl(%d)" : u"Battch(%d)";
        // The reading is the first byte of the text field, taken as unsigned so that 200 does not
        // print as -56. The longest result, "Battch(255)", has 11 characters and fits the buffer.
        _snwprintf(line, 20, format, static_cast<unsigned char>(param->text[0]));
        // _snwprintf writes no terminator when the output fills the buffer, so the last character
        // is set by hand.
        line[19] = 0;
        m_list.AddString(line);
        break;
    }
    case KAVREN_HFP_EV_TEXT_IND: {
        WCHAR line[50] = {};
        Utf8ToBoundedText(param ? param->text : "", line, 50);
        m_list.AddString(line);
        break;
    }
    default:
        break;
    }
}
