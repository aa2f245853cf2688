// The automation server's parts.
#pragma once

#include <string_view>

#include <wince/automation.h>

namespace wince::automation {

// Outside text as an error quotes it: whole when short, else its first 64 bytes (cut
// before a UTF-8 sequence that would not fit) and "...".
inline std::string quotedStart(std::string_view text)
{
    constexpr size_t kQuoted = 64;
    if (text.size() <= kQuoted)
        return std::string(text);
    size_t end = kQuoted;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "...";
}

// Runs one command (not wait-exit) against the live windows.
Reply dispatch(const std::vector<std::string>& args);
// Calls a registered `peer` or `system` handler.
Reply callHandler(bool peer, const std::string& name, const std::vector<std::string>& args);
// power, mount, unmount and stream of the simulated system.
void registerBuiltinSystemServices();
// Loads the simulated peer library lib<NAME>_peer.so beside the window layer, which
// registers the peer NAME; false when there is none (peer_libraries.cpp).
bool loadPeerLibrary(const std::string& name);
// `system stream DEVICE ...` (stream_service.cpp).
Reply streamService(const std::vector<std::string>& args);

} // namespace wince::automation
