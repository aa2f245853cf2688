// The automation server's parts.
#pragma once

#include <wince/automation.h>

namespace wince::automation {

// Runs one command (not wait-exit) against the live windows.
Reply dispatch(const std::vector<std::string>& args);
// Calls a registered `peer` or `system` handler.
Reply callHandler(bool peer, const std::string& name, const std::vector<std::string>& args);
// power, mount and unmount of the simulated system.
void registerBuiltinSystemServices();

} // namespace wince::automation
