// System tests of Vantorel: the real program on a temporary device root, driven and read
// through the automation channel (console_run.h), with the simulated KAVREN.dll steered
// through its peer channel ("peer kavren ...").
#pragma once

#include <console_run.h>

namespace vts {

using console_run::Call;
using console_run::Device;
using console_run::Json;
using console_run::kLiveWorld;
using console_run::kScriptedWorld;
using console_run::Line;
using console_run::scriptedWorldWith;
using console_run::until;

// Vantorel running on a device of its own; killed when still running at the end.
class Vantorel : public console_run::Console {
public:
    explicit Vantorel(const Device& device = Device());
    // Another instance of the program on the device `first` runs on, with its own
    // automation socket `socketName`.
    Vantorel(const Vantorel& first, const std::string& socketName) : console_run::Console(first, socketName) {}

    // Ends the dialog with its QUIT button or its caption's OK button; the exit status.
    int quit() { return closeWith(1030); }
    int closeWithOk() { return closeWith(1); }
};

// The sub-dialogs' templates.
constexpr int kHandFreeTemplate = 130;
constexpr int kDtmfTemplate = 131;
constexpr int kPhoneBookTemplate = 132;
constexpr int kCalllogTemplate = 135;

// The scripted world's phone.
constexpr const char* kPhone = "06:05:04:03:02:01";

// The main dialog up and the stack started ("BlueTooth Start").
void start(Vantorel& app);
// START, then the phone's hands-free link comes up, which enables Dail and PhoneBook.
void startWithPhone(Vantorel& app);
// startWithPhone, then Dail: the hands-free dialog's window.
std::string openHandFree(Vantorel& app);

} // namespace vts
