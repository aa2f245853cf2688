// SPP: the serial-port page. Exchanges text with a remote device over the virtual COM
// port of the serial-port link, which the main page opens and hands over: Init sets the
// port up and starts a reader that shows every received block as lines; Sent writes what
// the user typed.
#pragma once

#include <afxwin.h>

#include "ReceivedText.h"
#include "resource.h"

// A block the reader received, as WM_SPP_RECEIVED carries it (ConsoleMessages.h).
struct SPP_RECEIVED {
    DWORD size;
    BYTE data[1]; // `size` bytes
};

class SPP : public CDialog {
public:
    explicit SPP(CWnd* pParent = nullptr);

    enum { IDD = IDD_SPP };
    // The port's settings.
    enum { BAUD_RATE = 131072 };
    // What one read asks for, and the reader's buffer.
    enum { READ_BYTES = 1000, RECEIVE_BUFFER_BYTES = 1024 };
    // The bytes a sent text may take in the ANSI code page, with its terminator.
    enum { SEND_BUFFER_BYTES = 260 };

    // The open port; the page owns it from here and closes it.
    void SetPort(HANDLE hPort) { m_hPort = hPort; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    HANDLE m_hPort;
    HANDLE m_hReader;
    CEdit m_edit;
    CListBox m_list;
    CReceivedText m_received;

    afx_msg void OnInit();
    afx_msg void OnSent();
    afx_msg LRESULT OnReceived(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClear();
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    void ClosePort();
};

// The reader: waits for the port's events and posts what it reads; ends when its wait
// fails (the port was closed).
DWORD WINAPI ComReadThread(LPVOID port);
