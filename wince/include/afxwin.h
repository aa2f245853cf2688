// The class library (the MFC surface the programs use), as one umbrella header.
#pragma once

#include <windows.h>

#include <wince/afx/afxdefs.h>
#include <wince/afx/cstring.h>
#include <wince/afx/object.h>
#include <wince/afx/wnd.h>
#include <wince/afx/data_exchange.h>
#include <wince/afx/dialog.h>
#include <wince/afx/controls.h>
#include <wince/afx/gdi.h>
#include <wince/afx/app.h>
#include <wince/afx/dra.h>
