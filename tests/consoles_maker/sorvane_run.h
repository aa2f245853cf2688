// System tests of Sorvane: the real program on a temporary device root, driven and read
// through the automation channel (console_run.h), with the simulated KAVREN.dll steered
// through its peer channel ("peer kavren ...").
#pragma once

#include <console_run.h>

namespace sts {

using console_run::Call;
using console_run::Device;
using console_run::Json;
using console_run::kLiveWorld;
using console_run::kScriptedWorld;
using console_run::Line;
using console_run::scriptedWorldWith;

// The templates of the pages this edition opens.
constexpr int kMainPage = 102;
constexpr int kSettingPage = 129;
constexpr int kA2dpPage = 134;

// Sorvane running on a device of its own; killed when still running at the end.
class Sorvane : public console_run::Console {
public:
    explicit Sorvane(const Device& device = Device());
    // Another start of the program on the device `first` runs on, with its own automation
    // socket `socketName`.
    Sorvane(const Sorvane& first, const std::string& socketName) : console_run::Console(first, socketName) {}

    // Ends the main page with its caption's OK button; the exit status.
    int closeWithOk() { return closeWith(1); }
    // The page's window, once it has opened.
    std::string waitForPage(int templateId) const { return waitForWindow(templateId); }
};

} // namespace sts
