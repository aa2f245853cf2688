// The Bluetooth world a soak run starts in: scripted mode (the driver fires the library's
// callbacks), with data and fast timings for when the driver switches it to world mode.
#pragma once

#include <string>
#include <vector>

namespace soak {

extern const char* const kSoakWorld;
// The addresses the world file gives: the adapter's and its devices'.
const std::vector<std::string>& worldAddresses();
// The addresses of its devices, which fired events mostly name.
const std::vector<std::string>& deviceAddresses();

} // namespace soak
