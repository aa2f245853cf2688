// What the control channel asks of the media device.
#pragma once

#include <string>

namespace kavren {

// The device of the remote-control link sends a pass-through key ("play", "pause",
// "forward", "backward", "stop" or an operation id): pressed, then released.
std::string pressKey(const std::string& key);

} // namespace kavren
