// What the control channel asks of the simulated phone.
#pragma once

#include <string>

namespace kavren {

// A call comes in from `number` (UTF-8) on the phone of the hands-free link (world mode);
// while a call is active it becomes the waiting second call. Returns the reply text.
std::string ring(const std::string& number);

} // namespace kavren
