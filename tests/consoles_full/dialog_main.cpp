// Vantorel's main dialog in one process: the objects the program's start-up would build
// (the application, the binding table, the registered message) on a temporary device
// root named before the platform first reads WINCE_ROOT. The root is laid out by an
// object built ahead of every other static object of this program.
#include <afxwin.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "KavrenLoader.h"
#include "LibraryCallbacks.h"

namespace {

namespace fs = std::filesystem;

class TemporaryDevice {
public:
    TemporaryDevice()
    {
        m_root = fs::temp_directory_path() / ("vantorel-dialog-" + std::to_string(getpid()));
        fs::create_directories(m_root / "fs" / "Windows");
        fs::create_directories(m_root / "fs" / "My Flash Disk" / "Vantorel");
        fs::create_directories(m_root / "run");
        fs::copy_file(KAVREN_LIBRARY_FILE, m_root / "fs" / "Windows" / "KAVREN.dll",
                      fs::copy_options::overwrite_existing);
        std::ofstream(m_root / "registry.reg") << "REGEDIT4\n";
        // Portrait: the main dialog lays itself out from its own template.
        std::ofstream(m_root / "device.ini") << "[platform]\ntype=PocketPC\nansi_code_page=1252\n"
                                                "[display]\nwidth=240\nheight=320\n"
                                                "[programs]\nvantorel_dialog_tests=\\My Flash Disk\\Vantorel\\Vantorel.exe\n";
        std::ofstream(m_root / "bluetooth.world") << "[adapter]\nspp_port = 7\n[library]\nmode = scripted\n"
                                                     "[device 06:05:04:03:02:01]\nname = Phone One\nservices = hf, spp\n"
                                                     "paired = yes\n";
        setenv("WINCE_ROOT", m_root.c_str(), 1);
    }
    ~TemporaryDevice()
    {
        std::error_code error;
        fs::remove_all(m_root, error);
    }

private:
    fs::path m_root;
};

__attribute__((init_priority(101))) TemporaryDevice g_device;

} // namespace

CWinApp theApp;
const UINT WM_ZUROUTMSG_DIALERSTATE = RegisterWindowMessageW(WM_ZUROUTMSG_DIALERSTATE_NAME);
CKavrenLoader theKavren;
