// The automation server's parts.
#pragma once

#include <wince/automation.h>

namespace wince::automation {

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
