/*
 * Runs one random session against a console and judges it. start() brings the program up and finds
 * its main window; drive() then repeats four steps, looking at the windows, doing one weighted
 * random action, waiting until the program is idle and reading the library's journal; end() closes
 * the program and checks its exit and stderr. The steps share m_context, whose first failure stops
 * the loops and decides the exit status. The journal is read after the waiting, so that it holds
 * the calls an action led to, and before the next action is chosen from what was learnt.
 */
#include "soak_run.h"

#include <algorithm>
#include <sstream>
#include <thread>

#include "journal_line.h"
#include "soak_world.h"

namespace soak {

namespace {

using Clock = std::chrono::steady_clock;

// A first look whether the program is idle at once after an action; then looks of this
// long, between which the driver sees whether a held call blocks a window's thread.
constexpr int kProbeMs = 300;
// Short against the whole bound, so that a held call that blocks a window is found after a few
// seconds and not at the end.
constexpr int kSliceMs = 3000;
// The longest wait for a fired callback to be delivered: a callback blocked otherwise
// (in a held call) is left to itself.
constexpr auto kDeliveryWait = std::chrono::milliseconds(1500);
// Between looks at what only time brings (the program's exit).
constexpr auto kPoll = std::chrono::milliseconds(50);

// The sample device's screen, on which every dialog of both consoles shows whole: a person
// taps only what is on the screen.
constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 480;

// The console gives a death by signal as -1000 minus the signal's number: -1011 becomes -1000 +
// 1011, signal 11. Other values are printed as exit statuses.
std::string statusText(int status)
{
    if (status <= -1000)
        return "killed by signal " + std::to_string(-1000 - status);
    return "exit status " + std::to_string(status);
}

// Undefined behaviour reports say "runtime error:" without naming a sanitizer. For other lines the
// name alone is not enough: it must come with one of three words, so that a mere mention of a
// sanitizer is not counted as a report.
bool sanitizerLine(const std::string& line)
{
    if (line.find("runtime error:") != std::string::npos)
        return true;
    return line.find("Sanitizer") != std::string::npos
        && (line.find("ERROR") != std::string::npos || line.find("WARNING") != std::string::npos
            || line.find("SUMMARY") != std::string::npos);
}

// The detail text for failures about windows. Hidden windows are listed too, because the one that
// explains a failure may not be visible.
std::string windowsText(const Screen& screen)
{
    std::string text = "windows, topmost first:";
    for (const auto& w : screen.windows())
        text += "\n  " + w.hwnd + " " + describe(w) + (w.visible ? "" : " hidden") + (w.enabled ? "" : " DISABLED")
            + (w.owner.empty() ? "" : " owner " + w.owner) + " thread " + std::to_string(w.thread);
    return text;
}

// Whole seconds, rounded down: 45000 gives "45 s".
std::string seconds(int ms)
{
    return std::to_string(ms / 1000) + " s";
}

} // namespace

// The log echoes each action to out only with --verbose; with a null stream it keeps the last ones
// for the report.
SoakRun::SoakRun(const SoakOptions& options, const ConsoleProfile& profile, std::ostream& out)
    : m_out(out)
    , m_context(options, profile, options.verbose ? &out : nullptr)
    , m_user(m_context)
    , m_world(m_context)
{
}

SoakRun::~SoakRun()
{
    // The console first: killing it ends a command it never answered, which the channel
    // waits for.
    m_console.reset();
    m_channel.reset();
}

// Each phase runs only if the one before it left no failure, but the report is printed in either
// case. The result is 0 or 1; main() keeps 2 for a wrong command line.
int SoakRun::run()
{
    auto started = Clock::now();
    start();
    if (!m_context.failure)
        drive();
    if (!m_context.failure)
        end();
    report(Clock::now() - started);
    return m_context.failure ? 1 : 0;
}

void SoakRun::start()
{
    m_device.width = kDisplayWidth;
    m_device.height = kDisplayHeight;
    m_device.world = kSoakWorld;
    m_device.captureStderr = true;
    m_out << "soak " << m_context.profile.name << " seed " << m_context.options.seed << ": " << m_context.options.seconds
          << " s on a " << kDisplayWidth << "x" << kDisplayHeight << " display" << std::endl;
    m_console = m_context.profile.start(m_device);
    // The socket belongs to the console just started, so the channel can only be made now. The
    // context needs it before settle() and readJournal() are called below.
    m_channel = std::make_unique<Channel>(m_console->ctl().socketPath());
    m_context.channel = m_channel.get();

    auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
    while (m_context.mainWindow.empty()) {
        // A program that ends while starting would otherwise be waited for until the deadline;
        // alive() has then recorded the failure.
        if (!alive())
            return;
        if (Clock::now() > deadline) {
            m_context.fail("the main window did not come within " + seconds(kBoundMs));
            return;
        }
        // A failed read is no fault here, since the program may not be ready to answer yet: the
        // loop just asks again.
        if (std::optional<Screen> screen = Screen::read(*m_channel))
            for (const auto& w : screen->windows())
                if (w.visible && w.templateId == m_context.profile.mainTemplate)
                    m_context.mainWindow = w.hwnd;
        if (m_context.mainWindow.empty())
            std::this_thread::sleep_for(kPoll);
    }
    Result resources = m_channel->run({ "resources" });
    // The list of dialog templates serves the report's reached and not reached lines. Without it
    // those lines are empty, but the run goes on.
    if (resources.ok && !resources.lines.empty()) {
        const Json dialogs = resources.lines[0]["dialogs"];
        for (size_t i = 0; i < dialogs.size(); ++i)
            m_templates.push_back(static_cast<int>(dialogs[i].asInt()));
    }
    // The start's own calls are read before the first action, so that their addresses and entry
    // points are known when the driver begins to choose.
    settle();
    if (!m_context.failure)
        readJournal();
}

// The time is looked at between turns only, so a turn that has begun is finished and the run may
// last longer than asked.
void SoakRun::drive()
{
    auto deadline = Clock::now() + std::chrono::seconds(m_context.options.seconds);
    while (!m_context.failure && Clock::now() < deadline) {
        std::optional<Screen> screen = observe();
        if (!screen)
            return;
        act(*screen);
        if (m_context.failure)
            return;
        settle();
        if (m_context.failure || !alive())
            return;
        readJournal();
    }
}

// Gives a snapshot fit to act on, or nothing. Nothing means that a failure is recorded, either
// here or by alive(), so callers simply return.
std::optional<Screen> SoakRun::observe()
{
    std::optional<Screen> screen;
    for (int look = 0;; ++look) {
        screen = Screen::read(*m_channel);
        if (!screen) {
            // A program that has ended cannot answer either. alive() is asked first, so that its
            // end is reported as the cause and not the silent channel.
            if (alive())
                m_context.fail("the program does not tell its windows",
                    m_channel->stuck() ? "the automation channel got no answer" : "");
            return std::nullopt;
        }
        const TopWindow* front = screen->front();
        // No front window at all passes as well; act() then has no target and leaves the user's
        // taps out.
        if (!front || front->enabled)
            break;
        // A box raised on another thread disables its owner a moment before it shows: a
        // disabled front window counts once it stays so while the program is idle.
        if (look < 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            settle();
            if (m_context.failure)
                return std::nullopt;
            continue;
        }
        if (!m_context.skipping(Skip::DisabledFront)) {
            m_context.fail("the front window is disabled", windowsText(*screen));
            return std::nullopt;
        }
        m_context.note("a disabled front window (skipped: disabled-front): template " + std::to_string(front->templateId));
        // Goes on with this snapshot: target() will pick the topmost enabled window instead of the
        // disabled front one.
        break;
    }
    for (int id : screen->templates())
        m_reached.insert(id);
    // Searched among all reported windows, hidden ones included, so a main window that is merely
    // hidden does not fail here.
    if (!screen->find(m_context.mainWindow)) {
        if (alive())
            m_context.fail("the main window is gone while the program runs", windowsText(*screen));
        return std::nullopt;
    }
    m_user.checkCloses(*screen);
    if (m_context.failure)
        return std::nullopt;
    return screen;
}

// Does one action, drawn by weight from those that are possible now. It does not wait for the
// program to become idle; drive() calls settle() after it.
void SoakRun::act(const Screen& screen)
{
    const TopWindow* target = screen.target();
    std::vector<Control> controls;
    if (target)
        controls = readControls(*m_channel, target->hwnd);
    // Counts the turns in a row with the same target and no attempt to close it. A new target or a
    // tried close starts again at 0, and this must be worked out before the two members are
    // overwritten below.
    m_targetTurns = target && target->hwnd == m_lastTarget && !m_closeTried ? m_targetTurns + 1 : 0;
    m_closeTried = false;
    m_lastTarget = target ? target->hwnd : std::string();
    const bool page = target && !target->box && target->hwnd != m_context.mainWindow;
    const bool box = target && target->box;

    // The order must match the weights below, because the index drawn is cast to a Kind. A new
    // action needs its name and its weight at the same place.
    enum Kind { Tap, Type, Select, Close, Answer, BoxClose, Fire, Script, Hold, Release, Dialer, Serial, Stream, Transfer,
        Power, Mode, Happening, Media };
    // A page the driver stays on becomes likelier to be closed, until a close is tried.
    std::vector<unsigned> weights = {
        target && !m_user.tappable(*target, controls).empty() ? 30u : 0u,
        target && !m_user.editable(controls).empty() ? 8u : 0u,
        target && !m_user.choosable(controls).empty() ? 8u : 0u,
        page ? 3u + std::min(m_targetTurns, 15u) : 0u,
        screen.boxCount() > 0 ? 20u : 0u,
        box ? 2u : 0u,
        16u,
        4u,
        m_context.held.size() < 3 ? 2u : 0u,
        m_context.held.empty() ? 0u : 4u,
        3u,
        3u,
        3u,
        2u,
        1u,
        1u,
        2u,
        1u,
    };
    switch (static_cast<Kind>(m_context.random.weighted(weights))) {
    case Tap:
        m_user.tap(*target, controls);
        // Tapping a box may let a library callback go on that was waiting in it. The thread number
        // comes from the snapshot, so it can still be read when the box is gone.
        if (box)
            awaitLibraryThread(target->thread);
        break;
    case Type:
        m_user.type(*target, controls);
        break;
    case Select:
        m_user.select(*target, controls);
        break;
    case Close:
        m_user.close(*target);
        // Makes the next turn count from 0 again, so that a page that stays open after the attempt
        // gets some ordinary actions before closing becomes likely.
        m_closeTried = true;
        break;
    case Answer:
        awaitLibraryThread(m_user.answerBox());
        break;
    case BoxClose:
        m_user.tapCloseBox(*target);
        awaitLibraryThread(target->thread);
        break;
    case Fire: {
        // Taken before the callback is fired, so that the search in the journal starts at a point
        // before its delivery.
        unsigned long mark = m_context.journalSeen;
        std::string kind = m_world.fire();
        // An empty kind means that there is no delivery to wait for.
        if (!kind.empty())
            awaitDelivery(kind, mark);
        break;
    }
    case Script:
        m_world.script();
        break;
    case Hold:
        m_world.hold();
        break;
    case Release:
        m_world.release();
        break;
    case Dialer:
        m_world.dialer(screen);
        break;
    case Serial:
        m_world.serial();
        break;
    case Stream:
        m_world.stream();
        break;
    case Transfer:
        m_world.transfer();
        break;
    case Power:
        m_world.power();
        break;
    case Mode:
        m_world.mode();
        break;
    case Happening:
        m_world.happening();
        break;
    case Media:
        m_world.media();
        break;
    }
}

// Waits until a fired callback has reached the program, so that settle() does not find it idle
// before the callback has begun. It ends when the callback has returned, stands in a message box
// or is queued behind one, and after 1.5 seconds in other cases. Running out of time is no
// failure.
void SoakRun::awaitDelivery(const std::string& kind, unsigned long mark)
{
    // Callbacks handed to a call are there once the library accepted the fire; the others
    // only when the program registered one.
    if (kind != "discovery" && kind != "listing") {
        // The library's state lists the registered callbacks, one per line. Without such a line no
        // delivery would come and the whole wait would be lost.
        bool registered = false;
        for (const auto& line : m_channel->kavren({ "state" }))
            registered = registered || line == "callback " + kind;
        if (!registered)
            return;
    }
    auto deadline = Clock::now() + kDeliveryWait;
    for (;;) {
        std::optional<Screen> screen = Screen::read(*m_channel);
        if (!screen)
            return;
        // A callback that shows a box does not return until the box is answered, and the driver
        // answers it in a later turn. Waiting for its result here would be in vain.
        std::set<long long> inBox;
        for (const auto& w : screen->windows())
            if (w.box && w.visible)
                inBox.insert(w.thread);
        // Later lines replace earlier ones, so the newest delivery of this kind since the mark is
        // judged.
        std::optional<JournalLine> delivery;
        for (const auto& text : m_channel->kavren({ "journal", "since", std::to_string(mark) }))
            if (std::optional<JournalLine> line = parseJournalLine(text); line && line->callback && line->name == kind)
                delivery = line;
        if (delivery) {
            // Kept from one fire to the next. When the next callback of this kind has no journal
            // line yet, the thread tells whether a box is holding it back.
            m_callbackThreads[kind] = delivery->thread;
            if (delivery->finished || inBox.count(delivery->thread))
                return;
        } else if (auto known = m_callbackThreads.find(kind); known != m_callbackThreads.end() && inBox.count(known->second)) {
            return; // queued behind a box on its thread
        }
        if (Clock::now() > deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// After a box was answered, waits until the callback that raised it has returned or has raised
// another box. Otherwise settle() could find the windows idle while the library's thread is still
// at work in the program.
void SoakRun::awaitLibraryThread(long long thread)
{
    // Filled by readJournal() from the callback lines, so a thread that is not there has no known
    // callback to wait for.
    auto last = m_lastCallback.find(thread);
    if (last == m_lastCallback.end())
        return; // not a library thread, or one that never called back
    auto deadline = Clock::now() + kDeliveryWait;
    for (;;) {
        std::optional<Screen> screen = Screen::read(*m_channel);
        if (!screen)
            return;
        bool inBox = false;
        for (const auto& w : screen->windows())
            inBox = inBox || (w.box && w.visible && w.thread == thread);
        std::optional<JournalLine> latest;
        // Asks from one before the thread's last known callback, so that its line is returned
        // again, now perhaps with a result: for callback 13 it asks since 12. The test for 0 keeps
        // the subtraction from going below zero.
        for (const auto& text : m_channel->kavren({ "journal", "since", std::to_string(last->second > 0 ? last->second - 1 : 0) }))
            if (std::optional<JournalLine> line = parseJournalLine(text); line && line->callback && line->thread == thread)
                latest = line;
        // A newer box on the thread ends the wait too, since the callback cannot return before
        // that one is answered.
        if (inBox || !latest || latest->finished || Clock::now() > deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool SoakRun::idle(int timeoutMs)
{
    // The channel gets the idle time plus its usual deadline, so that an answer sent at the very
    // end of the idle time still arrives.
    return m_channel->run({ "idle", std::to_string(timeoutMs) }, timeoutMs + Channel::kDeadlineMs).ok;
}

// Waits until the program is idle, and fails the run if it stays busy for the whole bound. That
// time can start again when held calls are released and, with world-wait, once more after
// relent(). Neither can repeat without end: a release empties the held set, which nothing fills
// again in here, and relented lets relent() run once.
void SoakRun::settle()
{
    if (idle(kProbeMs))
        return;
    bool relented = false;
    auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
    for (;;) {
        // A program that has ended will not become idle; alive() records that as the failure, so
        // callers must test for one after settle().
        if (!alive())
            return;
        // A window's own thread blocked in the library is the library's doing: released,
        // and the program has the whole bound again.
        if (releaseHoldOnWindowThread())
            deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
        if (idle(kSliceMs))
            return;
        // The deadline is looked at after a slice of waiting, so the last slice may run past it.
        if (Clock::now() < deadline)
            continue;
        if (m_context.skipping(Skip::WorldWait) && !relented) {
            m_context.note("the program did not answer while the world held it up (skipped: world-wait)");
            relent();
            relented = true;
            deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
            continue;
        }
        break;
    }
    // Each name brings its own leading space, so the text can follow "held calls:" directly.
    std::string held;
    for (const auto& entry : m_context.held)
        held += " " + entry;
    std::optional<Screen> screen = Screen::read(*m_channel);
    m_context.fail("the program did not answer within " + seconds(kBoundMs),
        "held calls:" + (held.empty() ? std::string(" none") : held)
            + (screen ? "\n" + windowsText(*screen) : std::string("\nits windows cannot be read")));
}

// Looks for a held call that blocks a thread owning a window. True tells settle() that the calls
// were released and that the program deserves a new bound; when no call is held it returns without
// asking the channel.
bool SoakRun::releaseHoldOnWindowThread()
{
    if (m_context.held.empty())
        return false;
    std::optional<Screen> screen = Screen::read(*m_channel);
    if (!screen)
        return false;
    std::set<long long> threads = screen->windowThreads();
    // No held call can have begun to wait before the first hold, so the journal is read from the
    // mark set then.
    for (const auto& text : m_channel->kavren({ "journal", "since", std::to_string(m_context.holdMark) })) {
        std::optional<JournalLine> line = parseJournalLine(text);
        // The line must be a call and not a callback, have no result yet, name an entry that is
        // held, and come from a thread with a window. A held call on another thread stays held,
        // since keeping such calls waiting is part of the test.
        if (line && !line->callback && !line->finished && m_context.held.count(line->name) && threads.count(line->thread)) {
            releaseAll("a window's thread waits in the held " + line->name);
            return true;
        }
    }
    return false;
}

// Takes back the conditions that may be slowing the program: held calls, scripted results and
// transfers that fail or crawl. Called by settle() under world-wait.
void SoakRun::relent()
{
    releaseAll("the program does not answer: the world relents");
    m_context.command("relent", { "peer", "kavren", "result", "clear" }, "(driver) no more scripted failures");
    m_context.command("relent", { "peer", "kavren", "transfer", "fail-after", "off" }, "(driver) transfers do not fail");
    m_context.command("relent", { "peer", "kavren", "transfer", "chunk", "0", "16384" }, "(driver) transfers run fast");
}

// Releases every held entry, even if one of them was the reason, and empties the set along with
// it. Both must go together, because act() weighs Hold and Release by the set and settle() reports
// it.
void SoakRun::releaseAll(const std::string& why)
{
    m_context.command("release", { "peer", "kavren", "release", "all" }, "(driver) " + why);
    m_context.held.clear();
}

// Asks without waiting; -2000 means that the program still runs. Any end counts as a failure here,
// even with status 0, so end() must ask the console itself once the program is meant to close.
bool SoakRun::alive()
{
    int status = m_console->waitExit(0);
    if (status == -2000)
        return true;
    m_exitStatus = status;
    m_context.fail("the program ended during the run (" + statusText(status) + ")");
    return false;
}

// Reads the lines that are new since the last time, learns addresses and entry points from them
// and checks the addresses the program used. Lines are taken in order, so a callback's address is
// known before a later call that carries it is checked.
void SoakRun::readJournal()
{
    std::vector<std::string> lines = m_channel->kavren({ "journal", "since", std::to_string(m_context.journalSeen) });
    // The reply begins with a line "ok". Without it nothing is read and journalSeen stays, so the
    // next reading asks for the same lines again.
    if (lines.empty() || lines[0].rfind("ok", 0) != 0)
        return;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::optional<JournalLine> line = parseJournalLine(lines[i]);
        if (!line)
            continue;
        m_context.journalSeen = std::max(m_context.journalSeen, line->sequence);
        if (line->callback) {
            // Overwritten by each later callback, so it holds the thread's latest one, where
            // awaitLibraryThread() starts to look.
            m_lastCallback[line->thread] = line->sequence;
            // What the library hands the program is the world's; a finished discovery's
            // record names no device.
            bool noDevice = line->name == "discovery" && line->arguments.rfind("finished=0,", 0) != 0;
            // For a discovery this learns the address from arguments that begin with
            // "finished=0,"; with any other beginning the address is left out, and a program that
            // uses it is caught below.
            if (!noDevice)
                for (const auto& address : addressesIn(line->arguments))
                    m_context.knownAddresses.insert(address);
            continue;
        }
        m_context.called(line->name);
        // Checked before the outputs of the same call are learnt, so that an address a call
        // returns cannot excuse the one it was called with.
        for (const auto& address : addressesIn(line->arguments)) {
            if (m_context.knownAddresses.count(address))
                continue;
            if (m_context.skipping(Skip::UnknownAddress)) {
                m_context.note("KAVREN_" + line->name + " called with " + address
                    + ", an address the world never gave (skipped: unknown-address)");
                // The address is not added to the known ones, so later calls with it are noted
                // too; note() drops a text it already has.
                continue;
            }
            m_context.fail("the program called the library with an address the world never gave it", lines[i]);
            return;
        }
        for (const auto& address : addressesIn(line->rest))
            m_context.knownAddresses.insert(address);
    }
}

// Answers boxes and closes pages one by one until the main window is the target and no box is
// visible. Each round looks, acts and settles again, since closing one window may bring up
// another.
void SoakRun::closeDown()
{
    // A call still held could block the very windows that are to be closed.
    if (!m_context.held.empty())
        releaseAll("the run is over: nothing is held while the program closes");
    m_world.endMedia();
    // Three bounds, 135 seconds, for the whole way back; each single step has its own bound in
    // settle().
    auto deadline = Clock::now() + std::chrono::milliseconds(3 * kBoundMs);
    std::string lastTarget;
    while (!m_context.failure) {
        if (!alive())
            return;
        std::optional<Screen> screen = observe();
        if (!screen)
            return;
        const TopWindow* target = screen->target();
        if (target && target->hwnd == m_context.mainWindow && screen->boxCount() == 0)
            return;
        if (!target || Clock::now() > deadline) {
            m_context.fail("the program could not be brought back to its main window", windowsText(*screen));
            return;
        }
        // Boxes come first, because a page below an open box may be disabled and could not be
        // tapped.
        if (screen->boxCount() > 0) {
            m_user.answerBox();
        } else {
            // A window that stayed after the last tap: a moment before the next one.
            if (target->hwnd == lastTarget)
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            lastTarget = target->hwnd;
            m_user.close(*target);
        }
        settle();
        if (!m_context.failure)
            readJournal();
    }
}

void SoakRun::end()
{
    // Back to the main window, then closed as a person closes it; a box that came
    // between asks for another round.
    for (int attempt = 0;; ++attempt) {
        // Each attempt starts from the main window without boxes. A refused click leads to another
        // round, and the third refusal fails the run.
        closeDown();
        if (m_context.failure)
            return;
        // The profile names the controls that end the program, and the seed chooses one, so
        // different runs try different ways out.
        int id = m_context.random.pick(m_context.profile.endControls);
        Result closed = m_context.command("end", { "click", m_context.mainWindow, std::to_string(id) },
            id == 1 ? "tap the caption's OK of the main window" : "tap " + std::to_string(id) + " of the main window");
        if (closed.ok)
            break;
        if (attempt == 2) {
            m_context.fail("the main window cannot be closed", closed.error);
            return;
        }
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
    int status;
    // From here on the program is expected to end, so the status is taken directly and not through
    // alive(), which would fail the run.
    while ((status = m_console->waitExit(0)) == -2000) {
        if (Clock::now() > deadline) {
            m_context.fail("the program did not end within " + seconds(kBoundMs) + " of its main window's closing");
            return;
        }
        // The library's last events may raise boxes on its threads: answered as they come.
        Result open = m_channel->run({ "boxes" });
        if (open.ok && !open.lines.empty())
            m_user.answerBox();
        else
            std::this_thread::sleep_for(kPoll);
    }
    m_exitStatus = status;
    // This covers death by signal as well, whose status is negative.
    if (status != 0) {
        m_context.fail("the program did not end cleanly (" + statusText(status) + ")");
        return;
    }
    // Looked through even after status 0, because undefined behaviour reports do not by default
    // stop a program or change its exit status.
    std::istringstream errors(m_console->stderrText());
    std::string line, reported;
    while (std::getline(errors, line))
        if (sanitizerLine(line))
            reported += "\n  " + line;
    if (!reported.empty())
        m_context.fail("the sanitizers reported on the program's stderr", reported.substr(1));
}

// Goes back from the end, one line break at a time. The loop runs lines + 1 times because the
// first break found is normally the one that ends the text: for "a\nb\nc\n" and 1 it finds the
// breaks at 5 and 3 and returns "c\n". A text with fewer breaks is returned whole.
std::string SoakRun::stderrTail(size_t lines) const
{
    // Without a console there is no stderr to ask for.
    if (!m_console)
        return {};
    std::string text = m_console->stderrText();
    size_t start = text.size();
    for (size_t n = 0; n <= lines && start > 0; ++n) {
        size_t newline = text.rfind('\n', start - 1);
        if (newline == std::string::npos)
            return text;
        start = newline;
    }
    return text.substr(start == 0 ? 0 : start + 1);
}

void SoakRun::report(std::chrono::steady_clock::duration elapsed)
{
    const SoakOptions& options = m_context.options;
    // Tenths of a second in whole numbers: 12345 ms give 123, printed as 12.3.
    auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
    m_out << "soak " << m_context.profile.name << " seed " << options.seed << ": " << m_context.log.count()
          << " actions in " << tenths / 10 << "." << tenths % 10 << " s\n";
    m_out << "actions:";
    for (const auto& [kind, count] : m_context.log.tally())
        m_out << " " << kind << " " << count;
    m_out << "\ntemplates reached:";
    // Follows the program's own list of templates, so the order is the same from run to run.
    for (int id : m_templates)
        if (m_reached.count(id))
            m_out << " " << id;
    m_out << "; not reached:";
    // The wide layout is not counted as missed; the text that follows names it as the main
    // window's layout.
    for (int id : m_templates)
        if (!m_reached.count(id) && id != m_context.profile.wideLayout)
            m_out << " " << id;
    m_out << "; the main window laid out from " << m_context.profile.wideLayout << " on this landscape screen";
    m_out << "\ndistinct buttons tapped: " << m_user.tappedCount() << "\n";
    for (const auto& note : m_context.notes)
        m_out << "noted: " << note << "\n";
    if (!m_context.failure) {
        m_out << "passed: every action answered, an enabled front window throughout, a clean exit" << std::endl;
        return;
    }
    const Failure& failure = *m_context.failure;
    m_out << "FAILED: " << failure.what << "\n";
    if (!failure.detail.empty())
        m_out << failure.detail << "\n";
    // Repeats console, time, seed and skipped faults, since the seed alone does not fix the run:
    // the skips change what the driver does after a known fault.
    m_out << "seed " << options.seed << ", after action #" << m_context.log.count() << "; replay: tests/soak/soak.sh "
          << m_context.profile.name << " " << options.seconds << " " << options.seed;
    for (Skip skip : options.skips)
        m_out << " --skip " << skipName(skip);
    m_out << "\nlast actions:\n";
    m_context.log.print(m_out);
    std::string tail = stderrTail(60);
    // back() needs a text that is not empty, which the test above ensures. A line break is added
    // if the program's last line had none.
    if (!tail.empty())
        m_out << "the program's stderr (end):\n" << tail << (tail.back() == '\n' ? "" : "\n");
    m_out << std::flush;
}

} // namespace soak
