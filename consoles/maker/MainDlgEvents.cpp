// CMainDlg: the library's events, handled on the page's thread.
#include "MainDlg.h"

#include <cstring>

#include "KavrenLoader.h"
#include "KavrenText.h"
#include "MainWindowEvents.h"

namespace {

// The remote name of `pAddr` as the library reports it into a zeroed 64-character buffer.
CString RemoteName(const BYTE* pAddr)
{
    // The zeroes keep the name empty when the address is null or the entry point is unbound, so
    // the boxes below still open, with nothing in place of the name.
    WCHAR name[KAVREN_NAME_CHARS] = {};
    if (pAddr && theKavren.KAVREN_GetRemoteName)
        theKavren.KAVREN_GetRemoteName(pAddr, name);
    return FieldText(name, KAVREN_NAME_CHARS);
}

// The text of a connection event, or null for a code that shows nothing.
LPCWSTR ConnectEventFormat(BOOL bConnected, short code)
{
    switch (code) {
    case KAVREN_SVC_HF:
        return bConnected ? u"Connect  with %s And service is HF" : u"Disconnect  with %s And service is HF";
    case KAVREN_SVC_A2DP:
        return bConnected ? u"Connect  with %s And service is A2DP" : u"Disconnect  with %s And service is A2DP";
    case KAVREN_SVC_DUN:
        return bConnected ? u"Connect  with %s And service is Internet"
                          : u"Disconnect  with %s And service is Internet";
    case KAVREN_SVC_FTP:
        return bConnected ? u"Connect  with %s And service is Ftp" : u"Disconnect  with %s And service is Ftp";
    case KAVREN_SVC_SPP:
        return bConnected ? u"Connect  with %s And service is SPP" : u"Disconnect  with %s And service is SPP";
    case KAVREN_SVC_A2DP_STREAM:
        // These two texts hold no %s. OnConnectEvent still passes the name to Format, which
        // ignores a surplus argument.
        return bConnected ? u"A2DP streaming Start" : u"A2DP streaming Over";
    default:
        return nullptr;
    }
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
    DeliverDeviceFound(*this, lParam);
    return 0;
}

void CMainDlg::OnDeviceFound(BOOL bFinished, const KAVREN_DEVICE_INFO& info)
{
    if (bFinished) {
        // The wait line follows the devices found.
        m_list.DeleteString(static_cast<UINT>(m_nFoundCount));
        // The wait line goes before the box opens, because a message box runs its own message loop
        // and other events can reach the page meanwhile.
        MessageBox(u"Search Over");
        return;
    }
    // Beyond the address table a device is not listed.
    if (m_nFoundCount < 0 || m_nFoundCount >= MAX_FOUND)
        return;
    CString text = FieldText(info.name, KAVREN_NAME_CHARS);
    if (text.IsEmpty())
        text = AddressText(info.addr);
    int nIndex = m_list.InsertString(m_nFoundCount, text);
    // InsertString answers a negative value on failure; the count then stays, and the next device
    // takes the same place.
    if (nIndex < 0 || nIndex >= MAX_FOUND)
        return;
    std::memcpy(m_foundAddrs[nIndex], info.addr, sizeof(KAVREN_BD_ADDR));
    // The item data points into the page's own table, not at info, so the slot must keep its
    // address while the line is listed.
    m_list.SetItemDataPtr(nIndex, m_foundAddrs[nIndex]);
    ++m_nFoundCount;
}

void CMainDlg::OnConnectEvent(BOOL bConnected, const BYTE* pAddr, short code)
{
    CString name = RemoteName(pAddr);
    LPCWSTR format = ConnectEventFormat(bConnected, code);
    if (!format)
        return;
    CString text;
    text.Format(format, static_cast<LPCWSTR>(name));
    MessageBox(text);
}

void CMainDlg::OnPairResult(BOOL bSucceeded, const BYTE* pAddr)
{
    if (!bSucceeded) {
        MessageBox(u"Pair Error!");
        return;
    }
    CString text;
    text.Format(u"Paired with %s ", static_cast<LPCWSTR>(RemoteName(pAddr)));
    MessageBox(text);
}
