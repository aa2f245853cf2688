// The shared checks of every console dialog on the sample device's screen.
#include "console_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace console_run {

namespace {

struct Box {
    long long left = 0, top = 0, right = 0, bottom = 0;
};

Box boxOf(const Json& rect)
{
    return Box { rect[size_t(0)].asInt(), rect[size_t(1)].asInt(), rect[size_t(2)].asInt(), rect[size_t(3)].asInt() };
}

bool inside(const Box& inner, const Box& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

std::string describeBox(const Box& box)
{
    std::ostringstream text;
    text << "[" << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom << "]";
    return text.str();
}

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r");
    size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

Screen sampleScreen()
{
    const char* source = std::getenv("WINCE_SOURCE_DIR");
    std::ifstream ini(std::filesystem::path(source ? source : ".") / "devices" / "sample" / "device.ini");
    Screen screen;
    std::string line, section;
    while (std::getline(ini, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        size_t equals = line.find('=');
        if (section != "display" || equals == std::string::npos)
            continue;
        std::string key = trimmed(line.substr(0, equals));
        int value = std::atoi(trimmed(line.substr(equals + 1)).c_str());
        if (key == "width")
            screen.width = value;
        else if (key == "height")
            screen.height = value;
    }
    EXPECT_GT(screen.width, 0) << "devices/sample/device.ini gives no [display] width";
    EXPECT_GT(screen.height, 0) << "devices/sample/device.ini gives no [display] height";
    return screen;
}

Device sampleScreenDevice(const std::string& world)
{
    Screen screen = sampleScreen();
    Device device;
    device.width = screen.width;
    device.height = screen.height;
    device.world = world;
    return device;
}

std::vector<int> dialogTemplates(const Console& app)
{
    std::vector<int> ids;
    std::vector<Json> resources = app.must({ "resources" });
    if (resources.empty())
        return ids;
    Json dialogs = resources[0]["dialogs"];
    for (size_t i = 0; i < dialogs.size(); ++i)
        ids.push_back(static_cast<int>(dialogs[i].asInt()));
    return ids;
}

void expectWhollyOnScreen(const Console& app, const std::string& window, Screen screen)
{
    Json top = app.window(window);
    ASSERT_FALSE(top.isNull()) << "no window " << window;
    Box frame = boxOf(top["rect"]);
    Box all { 0, 0, screen.width, screen.height };
    EXPECT_TRUE(inside(frame, all)) << "the window lies at " << describeBox(frame) << ", off the screen "
                                    << describeBox(all);
    std::vector<Json> controls = app.must({ "controls", window });
    EXPECT_FALSE(controls.empty());
    for (const Json& control : controls) {
        Box place = boxOf(control["rect"]);
        EXPECT_TRUE(inside(place, frame) && inside(place, all))
            << "control " << control["id"].asInt() << " (" << control["class"].asString() << " \""
            << control["text"].asString() << "\") lies at " << describeBox(place) << ", beyond the window "
            << describeBox(frame) << " or the screen " << describeBox(all);
    }
}

void expectClosedByACaptionTap(Console& app, const std::string& window, bool mainDialog)
{
    Json top = app.window(window);
    ASSERT_FALSE(top.isNull()) << "no window " << window;
    std::string button = top["caption_button"].asString();
    if (button == "ok")
        app.must({ "click", window, "1" });
    else if (button == "close")
        app.must({ "close", window });
    else
        FAIL() << "the caption of \"" << top["caption"].asString() << "\" shows nothing to tap";
    if (mainDialog) {
        EXPECT_EQ(app.waitExit(), 0) << "the caption's " << button << " did not end the program";
        return;
    }
    app.idle();
    // Boxes that the close raises (a link taken down) are answered as a person would.
    for (int round = 0; round < 4; ++round) {
        std::vector<Json> open = app.boxes();
        if (open.empty())
            break;
        for (const Json& box : open)
            app.must({ "answer", box["box"].asString(), "OK" });
        app.idle();
    }
    Json after = app.window(window);
    EXPECT_TRUE(after.isNull() || !after["visible"].asBool())
        << "a tap on the caption's " << button << " left \"" << top["caption"].asString() << "\" open";
}

} // namespace console_run
