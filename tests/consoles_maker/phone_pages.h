// What the system tests of Sorvane's phone, contacts, call-log and dial-up pages share:
// their templates, opening them, and reading the debug channel and scripted records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_helpers.h"

namespace sts {

constexpr int kPhonePage = 131;
constexpr int kDtmfPage = 132;
constexpr int kPhoneBookPage = 133;
constexpr int kDunPage = 135;
constexpr int kCallogPage = 140;

using Rows = std::vector<std::vector<std::string>>;

// The stack started and the phone page open (HandFree).
inline std::string openPhone(Sorvane& app)
{
    start(app);
    app.click(1012);
    return app.waitForPage(kPhonePage);
}

// A page the phone page opens with `button`.
inline std::string openFromPhone(const Sorvane& app, const std::string& phone, int button, int templateId)
{
    app.clickIn(phone, button);
    return app.waitForPage(templateId);
}

// The debug channel as one text, lines joined by '\n' (a debug line without a line end
// runs on into the next one, and the text only grows at its end).
inline std::string debugText(const Sorvane& app)
{
    std::string text;
    for (const auto& line : app.debugLines())
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Scripted records of an array entry point, each word one record.
inline void records(const Sorvane& app, const std::string& entry, const std::vector<std::string>& words)
{
    std::string command = "output " + entry;
    for (const auto& word : words)
        command += " \"" + word + "\"";
    app.simOk(command);
}

// A box's text, caption and owner, answered; empty text when none is open.
struct Box {
    std::string text;
    std::string caption;
    std::string owner;
};

inline Box answerOnlyBox(const Sorvane& app)
{
    std::vector<Json> boxes = app.boxes();
    if (boxes.size() != 1)
        return {};
    Box box { boxes[0]["text"].asString(), boxes[0]["caption"].asString(), boxes[0]["owner"].asString() };
    app.answerBox();
    return box;
}

} // namespace sts
