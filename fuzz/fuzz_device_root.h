// A throw-away device root for the fuzz targets, laid out before the platform reads one.
#pragma once

#include <string>

namespace fuzz_device {
// Creates the root once, points WINCE_ROOT at it and answers its host path.
const std::string& root();
} // namespace fuzz_device
