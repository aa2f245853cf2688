// What the soak driver knows of each console beforehand, as a person looking at it would:
// how to start it and which taps on its main window end it.
#pragma once

#include <console_run.h>

#include <memory>
#include <string>
#include <vector>

namespace soak {

struct ConsoleProfile {
    const char* name;
    std::unique_ptr<console_run::Console> (*start)(const console_run::Device& device);
    int mainTemplate;
    // The main window's layout on a landscape screen: a template the main window is laid
    // out again from, never a window of its own.
    int wideLayout;
    // Taps on the main window that end the program: the run's last action, never earlier.
    std::vector<int> endControls;
};

// Null for a console nobody knows.
const ConsoleProfile* profileFor(const std::string& name);

} // namespace soak
