/*
 * Turns the automation channel's replies into plain values that the driver can question.
 * Screen::read() takes one snapshot, and the lookups search it in the reported order, topmost
 * first, so the first match is the uppermost window. The pointers they return point into the
 * snapshot's own vector and must not outlive that Screen. Nothing refreshes a snapshot: after an
 * action the caller has to read a new one.
 */
#include "screen.h"

namespace soak {

namespace {
// Visible and either a dialog or a message box. Template number 0 counts as a dialog, which is why
// a missing template has to be -1.
bool ours(const TopWindow& w)
{
    return w.visible && (w.templateId >= 0 || w.box);
}
} // namespace

std::optional<Screen> Screen::read(Channel& channel)
{
    Result result = channel.run({ "windows" });
    // A refused command gives no Screen at all, so callers can tell it from a program that has no
    // windows.
    if (!result.ok)
        return std::nullopt;
    Screen screen;
    for (const auto& line : result.lines) {
        TopWindow w;
        w.hwnd = line["hwnd"].asString();
        w.caption = line["caption"].asString();
        w.owner = line["owner"].asString();
        w.thread = line["thread"].asInt();
        w.templateId = line["template"].isNull() ? -1 : static_cast<int>(line["template"].asInt());
        w.visible = line["visible"].asBool();
        w.enabled = line["enabled"].asBool();
        w.box = line["box"].asBool();
        w.captionButton = line["caption_button"].isNull() ? std::string() : line["caption_button"].asString();
        screen.m_windows.push_back(w);
    }
    return screen;
}

const TopWindow* Screen::front() const
{
    for (const auto& w : m_windows)
        if (ours(w))
            return &w;
    return nullptr;
}

const TopWindow* Screen::topmostEnabled() const
{
    for (const auto& w : m_windows)
        if (ours(w) && w.enabled)
            return &w;
    return nullptr;
}

// An enabled front window is returned as it is. If it is disabled, the search goes on below it and
// may end with null, as it does when there is no dialog or box, so callers must test the result.
const TopWindow* Screen::target() const
{
    const TopWindow* w = front();
    return w && !w->enabled ? topmostEnabled() : w;
}

const TopWindow* Screen::find(const std::string& hwnd) const
{
    for (const auto& w : m_windows)
        if (w.hwnd == hwnd)
            return &w;
    return nullptr;
}

std::set<long long> Screen::windowThreads() const
{
    std::set<long long> threads;
    for (const auto& w : m_windows)
        threads.insert(w.thread);
    return threads;
}

std::set<int> Screen::templates() const
{
    std::set<int> ids;
    for (const auto& w : m_windows)
        if (w.visible && w.templateId >= 0)
            ids.insert(w.templateId);
    return ids;
}

size_t Screen::boxCount() const
{
    size_t count = 0;
    for (const auto& w : m_windows)
        count += w.box && w.visible ? 1 : 0;
    return count;
}

std::vector<Control> readControls(Channel& channel, const std::string& hwnd)
{
    std::vector<Control> controls;
    Result result = channel.run({ "controls", hwnd });
    // A refusal looks the same to the caller as a window without controls: both give an empty
    // vector.
    if (!result.ok)
        return controls;
    for (const auto& line : result.lines) {
        Control c;
        c.id = static_cast<int>(line["id"].asInt());
        c.cls = line["class"].asString();
        c.text = line["text"].asString();
        c.enabled = line["enabled"].asBool();
        c.visible = line["visible"].asBool();
        if (line.has("lines")) {
            c.list = true;
            c.lines = line["lines"].size();
        } else if (line.has("rows")) {
            c.list = true;
            c.lines = line["rows"].size();
        }
        controls.push_back(c);
    }
    return controls;
}

} // namespace soak
