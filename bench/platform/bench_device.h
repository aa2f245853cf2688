// A throw-away device root for the benchmarks, laid out before the platform reads one.
#pragma once

#include <string>

namespace bench_device {
// Creates the root, points WINCE_ROOT at it and answers its host path.
const std::string& root();
} // namespace bench_device
