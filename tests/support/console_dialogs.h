// Every dialog of a console as a person meets it on the sample device's screen: opened the
// way a person opens it, wholly on the screen, and closed by a tap in its caption. Each
// edition lists how its templates are reached; the checks are shared.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "console_run.h"

namespace console_run {

// The sample device's screen, as devices/sample/device.ini gives it.
struct Screen {
    int width = 0;
    int height = 0;
};
Screen sampleScreen();

// A device with the sample's screen and the given world.
Device sampleScreenDevice(const std::string& world = kScriptedWorld);

// How a person reaches the window of one dialog template from the main dialog. A
// template that lays the main dialog out again for a wide screen is met in the main
// dialog itself.
template <typename App>
struct DialogRoute {
    int templateId;
    const char* what;
    std::string world;                     // bluetooth.world
    std::function<std::string(App&)> open; // the window, empty when it did not open
    bool mainDialog = false;               // closing it ends the program
};

template <typename App>
void PrintTo(const DialogRoute<App>& route, std::ostream* os)
{
    *os << route.what;
}

// The dialog templates the running program carries (`resources`).
std::vector<int> dialogTemplates(const Console& app);

// Every control of the window, shown or hidden, lies inside the window and the window
// inside the screen, as the window layer placed them from the template.
void expectWhollyOnScreen(const Console& app, const std::string& window, Screen screen);

// A tap on the button the window's caption shows (its OK button or its close box) closes
// the window; boxes its close raises are answered on the way. The main dialog's close
// ends the program with 0.
void expectClosedByACaptionTap(Console& app, const std::string& window, bool mainDialog);

} // namespace console_run
