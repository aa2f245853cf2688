// What the system tests of Sorvane's main page share: starting the stack, the device the
// page holds as current, and the list.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvane_run.h"

namespace sts {

inline const char* const kPhone = "06:05:04:03:02:01";
inline const char* const kSpeaker = "0A:0B:0C:0D:0E:0F";
inline const char* const kNameless = "11:11:11:11:11:11";

// The main page up and the stack started.
inline void start(Sorvane& app)
{
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    ASSERT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
}

// Record: the paired devices of the scripted world, Phone One then Speaker.
inline void record(Sorvane& app)
{
    app.click(1007);
    ASSERT_EQ(app.lineTexts(), (std::vector<std::string> { "Phone One", "Speaker" }));
}

// The device the page holds as current, seen through DisConnect, which uses it without
// taking a line ("none" when it holds none).
inline std::string currentDevice(const Sorvane& app)
{
    unsigned long mark = app.journalMark();
    app.click(1011);
    for (const auto& call : app.callsSince(mark)) {
        size_t at = call.find("addr=");
        if (at != std::string::npos)
            return call.substr(at + 5, 17);
    }
    return "none";
}

// The only open box's text, answered; empty when none is open.
inline std::string answerBoxText(const Sorvane& app)
{
    if (app.boxes().empty())
        return {};
    auto box = app.answerBox();
    return box ? box->first : std::string();
}

// The main page reports the link the button brought up in a box of its own.
inline void acceptConnectionBox(const Sorvane& app, const std::string& service)
{
    app.waitForBoxes(1);
    EXPECT_EQ(answerBoxText(app), "Connect  with Phone One And service is " + service);
}

} // namespace sts
