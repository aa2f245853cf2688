// Vantorel's main dialog in one process: the objects the program's start-up would build
// (the application, the binding table, the registered message) on a temporary device
// root (a copy of the sample device) named before the platform first reads WINCE_ROOT. The
// root is laid out by an object built ahead of every other static object of this program.
#include <afxwin.h>

#include <root_environment.h>

#include "KavrenLoader.h"
#include "LibraryCallbacks.h"

namespace {

test_root::DeviceRoot layOutDevice()
{
    test_root::DeviceRoot root = test_root::consoleSample("vantorel-dialog",
        { "vantorel_dialog_tests", "\\My Flash Disk\\Vantorel", "Vantorel.exe" },
        "[adapter]\nspp_port = 7\n[library]\nmode = scripted\n"
        "[device 06:05:04:03:02:01]\nname = Phone One\nservices = hf, spp\npaired = yes\n");
    // Portrait: the main dialog lays itself out from its own template.
    root.setDeviceIniSection("display", "width=240\nheight=320\n");
    root.useForThisProcess();
    return root;
}

__attribute__((init_priority(101))) test_root::DeviceRoot g_device = layOutDevice();

} // namespace

CWinApp theApp;
const UINT WM_ZUROUTMSG_DIALERSTATE = RegisterWindowMessageW(WM_ZUROUTMSG_DIALERSTATE_NAME);
CKavrenLoader theKavren;
extern const UINT WM_ZUROUTMSG_DIALERSTATE_HF;
const UINT WM_ZUROUTMSG_DIALERSTATE_HF = RegisterWindowMessageW(WM_ZUROUTMSG_DIALERSTATE_NAME);
