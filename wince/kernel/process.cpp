// The process: its CE path, command line and end.
#include <wince/process.h>

#include <cstdlib>
#include <filesystem>

#include <wince/codepage.h>
#include <wince/debug.h>
#include <wince/device_root.h>

#include "path_map.h"

namespace wince::process {

namespace {
std::u16string findProgramCePath()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::u16string installed = kernel::cePathOf(exe);
        if (!installed.empty() && installed != u"\\")
            return installed;
    }
    std::string stem = ec ? std::string("program") : exe.stem().string();
    std::u16string path;
    std::string configured = root::setting("programs", stem); // keys match in any case
    if (!configured.empty() && codepage::toWide(CP_UTF8, configured, path))
        return path;
    std::u16string name;
    codepage::toWide(CP_UTF8, stem, name);
    path = u"\\Windows\\" + name + u".exe";
    debug::append(u"wince: the program is neither installed in the device root nor named in device.ini [programs]; its path is "
                  + path + u"\r\n");
    return path;
}
} // namespace

std::u16string programCePath()
{
    static const std::u16string path = findProgramCePath();
    return path;
}

} // namespace wince::process

// ExitProcess: the exit code goes to the host as the process status (its low 8 bits,
// as Linux keeps them); exit handlers run as for a return from main.
void ExitProcess(UINT uExitCode)
{
    std::exit(static_cast<int>(uExitCode));
}

// GetCommandLineW: the programs are never given arguments.
LPWSTR GetCommandLineW(void)
{
    static WCHAR empty[1] = { 0 };
    return empty;
}
