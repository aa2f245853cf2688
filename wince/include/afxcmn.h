// The class library's common-control classes.
#pragma once

#include <afxwin.h>
#include <wince/afx/common_controls.h>
