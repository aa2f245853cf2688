// System tests of Vantorel: the real program on a temporary device root, driven and read
// through the automation channel, with the simulated KAVREN.dll steered through its peer
// channel ("peer kavren ...").
#pragma once

#include <wince/automation.h>

#include <test_device_root.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vts {

using wince::automation::Json;

// A world in scripted mode: nothing happens unless a test fires it. Devices: a phone
// 06:05:04:03:02:01 "Phone One" (paired), a speaker 0A:0B:0C:0D:0E:0F "Speaker"
// (paired) and a nameless serial device 11:11:11:11:11:11; the serial port is COM7.
extern const char* const kScriptedWorld;
// The scripted world with more lines in its [library] section.
std::string scriptedWorldWith(const std::string& libraryLines);
// The same devices in world mode, with fast timings.
extern const char* const kLiveWorld;

struct Device {
    bool library = true;              // \Windows\KAVREN.dll is installed
    std::string world = kScriptedWorld; // bluetooth.world
    int width = 480;                  // the display: landscape by default
    int height = 272;
};

// One journal line of the simulated library.
struct Call {
    unsigned long sequence = 0;
    unsigned long thread = 0;
    bool callback = false;
    std::string name; // "KAVREN_Connect", or the callback's kind
    std::string text; // "KAVREN_Connect(addr=06:05:04:03:02:01, service=1) = 0"
};

// One list line of the main dialog's list.
struct Line {
    std::string text;
    long long data = 0;
    bool selected = false;
};

// Vantorel running on a device of its own; killed when still running at the end.
class Vantorel {
public:
    explicit Vantorel(const Device& device = Device());
    ~Vantorel();
    Vantorel(const Vantorel&) = delete;
    Vantorel& operator=(const Vantorel&) = delete;

    const wince::automation::Client& ctl() const { return m_client; }
    // Runs a command that must succeed; its lines.
    std::vector<Json> must(const std::vector<std::string>& args) const;

    // The main dialog's window (template 102), waited for; empty when it never came.
    std::string waitForMainDialog(int timeoutMs = 20000);
    const std::string& mainDialog() const { return m_main; }
    std::vector<Json> windows() const;
    // The main dialog's caption.
    std::string caption() const;
    // The main dialog's controls by id.
    std::map<int, Json> controls() const;
    std::vector<Line> lines() const;
    std::vector<std::string> lineTexts() const;
    bool enabled(int id) const;
    std::string text(int id) const;

    void click(int id) const;
    void select(int index) const;
    void idle() const;

    std::vector<Json> boxes() const;
    // The only open box, answered with OK after its text and caption were read.
    std::optional<std::pair<std::string, std::string>> answerBox() const;
    // Waits until `count` boxes are open.
    std::vector<Json> waitForBoxes(size_t count, int timeoutMs = 20000) const;

    std::vector<std::string> debugLines() const;

    // ---- Sub-dialogs: any top-level window, by its handle -----------------------------
    // The visible window made from `templateId`, waited for; empty when it never came.
    std::string waitForWindow(int templateId, int timeoutMs = 20000) const;
    // How many visible windows of that template are open now.
    size_t windowCount(int templateId) const;
    // The window's caption ("" when it is gone).
    std::string captionOf(const std::string& window) const;
    std::map<int, Json> controlsOf(const std::string& window) const;
    // A control's text, its list-box lines, its list-view rows (cells per row).
    std::string textIn(const std::string& window, int id) const;
    std::vector<std::string> linesIn(const std::string& window, int id) const;
    std::vector<std::vector<std::string>> rowsIn(const std::string& window, int id) const;
    bool enabledIn(const std::string& window, int id) const;
    // A tap on the control, then idle.
    void clickIn(const std::string& window, int id) const;
    // Typing into an edit (after a tap at its end), then idle.
    void typeIn(const std::string& window, int id, const std::string& text) const;
    // The close button, then idle.
    void closeWindow(const std::string& window) const;

    // The messages the simulated wave driver received (`system audio`), and forgetting them.
    std::vector<Json> audio() const;
    void clearAudio() const;

    // The simulator's reply to one command (its text as the library's control gives it).
    std::string sim(const std::string& command) const;
    // Runs a simulator command that must answer "ok".
    void simOk(const std::string& command) const;
    // The journal since a sequence number.
    std::vector<Call> journal(unsigned long since = 0) const;
    // The last sequence number in the journal (0 when empty).
    unsigned long journalMark() const;
    // The calls (callbacks left out) since `since`, as "KAVREN_Name(args)" texts.
    std::vector<std::string> callsSince(unsigned long since) const;
    std::vector<std::string> callNamesSince(unsigned long since) const;

    // Ends the dialog with its QUIT button or its caption's OK button; the exit status.
    int quit();
    int closeWithOk();
    int waitExit(int timeoutMs = 30000);

    const std::filesystem::path& root() const { return m_root.path(); }

private:
    test_root::DeviceRoot m_root;
    wince::automation::Client m_client;
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = -1;
    std::string m_main;
};

// The sub-dialogs' templates.
constexpr int kHandFreeTemplate = 130;
constexpr int kDtmfTemplate = 131;
constexpr int kPhoneBookTemplate = 132;
constexpr int kCalllogTemplate = 135;

// START, then the phone's hands-free link comes up, which enables Dail and PhoneBook.
void startWithPhone(Vantorel& app);
// startWithPhone, then Dail: the hands-free dialog's window.
std::string openHandFree(Vantorel& app);

} // namespace vts
