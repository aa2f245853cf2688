// Sorvane, the device-maker edition of the Bluetooth console: the application.
#pragma once

#include <afxwin.h>

#include "resource.h"

class CDemoApp : public CWinApp {
public:
    CDemoApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CDemoApp theApp;
