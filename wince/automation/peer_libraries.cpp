// Simulated peers that nothing in the program loads (media players, for instance) live in
// libraries of their own, lib<NAME>_peer.so beside the window layer's library. The first
// `peer NAME` for a name nobody registered loads that library, which registers NAME as it
// loads; it stays loaded for the life of the process.
#include "server_internal.h"

#include <dlfcn.h>
#include <filesystem>

#include <wince/debug.h>

namespace wince::automation {

namespace {
// Lower-case letters and digits only: the name picks a file, never a path.
bool isPeerName(const std::string& name)
{
    if (name.empty() || name.size() > 32)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}
} // namespace

bool loadPeerLibrary(const std::string& name)
{
    if (!isPeerName(name))
        return false;
    Dl_info self {};
    if (!dladdr(reinterpret_cast<void*>(&loadPeerLibrary), &self) || !self.dli_fname)
        return false;
    const auto path = std::filesystem::path(self.dli_fname).parent_path() / ("lib" + name + "_peer.so");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
        const char* why = dlerror();
        std::string text = "automation: the peer library " + path.string() + " cannot be loaded: " + (why ? why : "?");
        wince::debug::append(std::u16string(text.begin(), text.end()) + u"\r\n");
        return false;
    }
    return true;
}

} // namespace wince::automation
