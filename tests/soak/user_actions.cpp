/*
 * Turns a look at the screen into one random action on it, sent as command words with a line of
 * text for the log. The choosers filter the controls they are given, and an action that finds no
 * candidate returns without sending anything. Closing takes two steps: close() notes the window it
 * tried, and checkCloses(), run on the next screen, counts the try if that window is still the
 * target. A second close() before that check would overwrite the first one's note.
 */
#include "user_actions.h"

#include <algorithm>

#include "hostile_input.h"

namespace soak {

namespace {

// A failed close tap counts once the program has settled after it: this many, over
// longer than the program's own longest wait, and no tap closes the window. Told to step
// around such a window, the driver gives up on taps after a number of them alone, so
// that its choices do not hang on the clock.
constexpr int kCloseTaps = 3;
constexpr int kSkippedCloseTaps = 8;

size_t characters(const std::string& utf8)
{
    // Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx). For "é", bytes C3 A9, C3
    // counts and A9 does not, which gives 1.
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The buttons of a box's style (MB_TYPEMASK).
std::vector<std::string> boxButtons(long long style)
{
    // The low four bits choose the buttons; icon and other flags are masked off. A style of 0x24
    // leaves 4, so Yes and No. Style 0 and values not listed get a lone OK.
    switch (style & 0xF) {
    case 1:
        return { "OK", "Cancel" };
    case 2:
        return { "Abort", "Retry", "Ignore" };
    case 3:
        return { "Yes", "No", "Cancel" };
    case 4:
        return { "Yes", "No" };
    case 5:
        return { "Retry", "Cancel" };
    default:
        return { "OK" };
    }
}

} // namespace

std::string describe(const TopWindow& window)
{
    if (window.box)
        return "box " + shown(window.caption);
    return shown(window.caption) + " (template " + std::to_string(window.templateId) + ")";
}

// The pointers lead into `controls`, so they hold only while the caller's vector lives unchanged.
// The same goes for editable() and choosable(). An id among the end controls is left out on the
// main window alone; another page may use that id freely.
std::vector<const Control*> UserActions::tappable(const TopWindow& target, const std::vector<Control>& controls) const
{
    const bool main = target.hwnd == m_context.mainWindow;
    const auto& ends = m_context.profile.endControls;
    std::vector<const Control*> out;
    for (const auto& c : controls)
        if (c.usable() && c.button() && !(main && std::find(ends.begin(), ends.end(), c.id) != ends.end()))
            out.push_back(&c);
    return out;
}

std::vector<const Control*> UserActions::editable(const std::vector<Control>& controls) const
{
    std::vector<const Control*> out;
    for (const auto& c : controls)
        if (c.usable() && c.edit())
            out.push_back(&c);
    return out;
}

std::vector<const Control*> UserActions::choosable(const std::vector<Control>& controls) const
{
    std::vector<const Control*> out;
    for (const auto& c : controls)
        if (c.usable() && c.list && c.lines > 0)
            out.push_back(&c);
    return out;
}

void UserActions::tap(const TopWindow& target, const std::vector<Control>& controls)
{
    std::vector<const Control*> buttons = tappable(target, controls);
    if (buttons.empty())
        return;
    std::vector<unsigned> weights;
    // An untapped button weighs six times a tapped one. With two untapped and one tapped, the
    // weights 6, 6 and 1 leave the tapped one a chance of 1 in 13.
    for (const Control* c : buttons)
        weights.push_back(m_tapped.count({ target.templateId, c->id }) ? 1 : 6);
    const Control* c = buttons[m_context.random.weighted(weights)];
    // Keyed by template and not by window handle, so a page that is opened again is still known.
    m_tapped.insert({ target.templateId, c->id });
    m_context.command("tap", { "click", target.hwnd, std::to_string(c->id) },
        "tap " + std::to_string(c->id) + " " + shown(c->text) + " in " + describe(target));
}

void UserActions::type(const TopWindow& target, const std::vector<Control>& controls)
{
    std::vector<const Control*> edits = editable(controls);
    if (edits.empty())
        return;
    const Control* c = m_context.random.pick(edits);
    // The length of the present text, in characters and not bytes, goes along to shape what is
    // typed.
    std::string text = typedText(m_context.random, characters(c->text));
    m_context.command("type", { "type", target.hwnd, std::to_string(c->id), text },
        "type into " + std::to_string(c->id) + " in " + describe(target));
}

void UserActions::select(const TopWindow& target, const std::vector<Control>& controls)
{
    std::vector<const Control*> lists = choosable(controls);
    if (lists.empty())
        return;
    const Control* c = m_context.random.pick(lists);
    // choosable() let through only lists with lines, so the range is not empty and the index stays
    // below the line count.
    size_t index = m_context.random.below(c->lines);
    m_context.command("select", { "select", target.hwnd, std::to_string(c->id), std::to_string(index) },
        "choose line " + std::to_string(index) + " of " + std::to_string(c->id) + " in " + describe(target));
}

long long UserActions::answerBox()
{
    Result open = m_context.channel->run({ "boxes" });
    if (!open.ok || open.lines.empty())
        return 0;
    // Mostly the topmost, the one a person sees.
    size_t at = m_context.random.chance(70) ? 0 : m_context.random.below(open.lines.size());
    // Index 0 is the topmost box. The draw for the other case may also land on it: with two boxes
    // open it is answered 85 times in 100 (70 + 15).
    const Json& box = open.lines[at];
    std::string button = m_context.random.pick(boxButtons(box["style"].asInt()));
    Result answered = m_context.command("answer", { "answer", box["box"].asString(), button },
        "answer " + shown(box["text"].asString()) + " (" + shown(box["caption"].asString()) + ") with " + button);
    return answered.ok ? box["thread"].asInt() : 0;
}

void UserActions::tapCloseBox(const TopWindow& box)
{
    // Leaves m_pendingClose alone, so a box that stays open does not count towards the failed
    // closes.
    m_context.command("close", { "close", box.hwnd }, "tap the close box of " + describe(box));
}

bool UserActions::exhausted(const CloseTaps& taps, std::chrono::steady_clock::time_point now) const
{
    if (m_context.skipping(Skip::TapClose))
        return taps.count >= kSkippedCloseTaps;
    // Both conditions must hold: three quick taps within kBoundMs of the first counted one are not
    // enough, nor are two taps however far apart.
    return taps.count >= kCloseTaps && now - taps.first >= std::chrono::milliseconds(kBoundMs);
}

void UserActions::close(const TopWindow& target)
{
    // Set before the caption is looked at, so a window with no button there also gathers failed
    // tries.
    m_pendingClose = target.hwnd;
    auto taps = m_closeTaps.find(target.hwnd);
    if (m_context.skipping(Skip::TapClose) && taps != m_closeTaps.end()
        && exhausted(taps->second, std::chrono::steady_clock::now())) {
        // Kept for the next checkCloses(), which notes it if the window has gone.
        m_systemClosed = { target.hwnd, target.templateId };
        m_context.command("close", { "close", target.hwnd }, "the system's close of " + describe(target) + ", no tap closes it");
        return;
    }
    if (target.captionButton == "ok") {
        // Control id 1 is IDOK, the command that the caption's OK button sends.
        m_context.command("close", { "click", target.hwnd, "1" }, "tap the caption's OK of " + describe(target));
    } else if (target.captionButton == "close") {
        m_context.command("close", { "close", target.hwnd }, "tap the close box of " + describe(target));
    } else {
        // Nothing in the caption: the person's tap finds nothing, and the window stays.
        m_context.log.add("close", "look for something to tap in the caption of " + describe(target) + ": nothing");
    }
}

void UserActions::checkCloses(const Screen& screen)
{
    // Counts of windows that have gone are dropped first, so that a new window given the same
    // handle starts from zero.
    for (auto it = m_closeTaps.begin(); it != m_closeTaps.end();)
        it = screen.find(it->first) ? std::next(it) : m_closeTaps.erase(it);
    if (!m_systemClosed.first.empty() && !screen.find(m_systemClosed.first))
        m_context.note("a window that no tap closed went with the system's close (skipped: tap-close): template "
            + std::to_string(m_systemClosed.second));
    m_systemClosed = {};
    if (m_pendingClose.empty())
        return;
    // Emptied as it is read, so one try is counted at most once.
    std::string hwnd = std::exchange(m_pendingClose, {});
    const TopWindow* target = screen.target();
    // Another window in front means the try cannot be judged; the count so far is kept.
    if (!target || target->hwnd != hwnd)
        return;
    auto now = std::chrono::steady_clock::now();
    CloseTaps& taps = m_closeTaps[hwnd];
    // The clock starts at the first counted failure, not at the tap itself.
    if (taps.count++ == 0)
        taps.first = now;
    // When told to skip, this stays quiet, and the next close() uses the system's close instead.
    if (exhausted(taps, now) && !m_context.skipping(Skip::TapClose))
        m_context.fail("no tap closes a window",
            describe(*target) + " is still open after " + std::to_string(taps.count) + " taps on its caption's button over "
                + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - taps.first).count()) + " s");
}

} // namespace soak
