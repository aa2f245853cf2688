// What the control channel asks of the phone's PIM side.
#pragma once

#include <string>

namespace kavren {

// The linked phone pushes its object-push contacts (world mode); returns the reply text.
std::string receiveObjectPush();

} // namespace kavren
