// Vantorel, the full Bluetooth console: the application.
#pragma once

#include <afxwin.h>

#include "resource.h"

class CDemoApp : public CWinApp {
public:
    CDemoApp();
    ~CDemoApp() override;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CDemoApp theApp;

// The hands-free dialog's copy of the registered WM_ZUROUTMSG_DIALERSTATE.
extern const UINT WM_ZUROUTMSG_DIALERSTATE_HF;
