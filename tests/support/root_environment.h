// The device roots whole test programs run on, where their folders' needs agree, and the
// main that runs a program's tests on one.
#pragma once

#include <test_device_root.h>

#include <functional>
#include <string_view>

namespace test_root {

// A copy of the sample device with a landscape display of 480 x 272, which the window
// tests measure against.
DeviceRoot landscapeSample(std::string_view tag);

// Where a test program stands in for a console: device.ini [programs] names it as
// `exe` in `folder`.
struct ConsoleHost {
    std::string_view testProgram; // "vantorel_unit_tests"
    std::string_view folder;      // "\\My Flash Disk\\Vantorel"
    std::string_view exe;         // "Vantorel.exe"
};
// The bluetooth.world of a library in scripted mode: the test fires every event.
inline constexpr std::string_view kScriptedLibrary = "[library]\nmode = scripted\n";
// A copy of the sample device on which the test program runs as its console would: the
// simulated KAVREN.dll in \Windows, the console's folder, and `world`.
DeviceRoot consoleSample(std::string_view tag, const ConsoleHost& host, std::string_view world = kScriptedLibrary);

// Runs this program's tests on the root `make` lays out (a death-test child adopts its
// parent's), named in WINCE_ROOT before the platform first reads it; `use` is given the
// root first, for the tests' own reference to it.
int runTests(int argc, char** argv, const std::function<DeviceRoot()>& make,
    const std::function<void(DeviceRoot&)>& use = {});

} // namespace test_root
