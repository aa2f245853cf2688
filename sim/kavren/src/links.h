// Which link a service code or service class asks for, and which service it needs.
#pragma once

#include <optional>

#include "simulator.h"

namespace kavren {

std::optional<Link> linkForService(int service);
unsigned serviceBitFor(Link link);

} // namespace kavren
