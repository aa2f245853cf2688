// System tests of the Bluetooth consoles: the real program on a temporary device root,
// driven and read through the automation channel, with the simulated KAVREN.dll steered
// through its peer channel ("peer kavren ..."). Each edition's driver names its program.
#pragma once

#include <wince/automation.h>

#include <program_process.h>
#include <test_device_root.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace console_run {

using wince::automation::Json;

// A world in scripted mode: nothing happens unless a test fires it. Devices: a phone
// 06:05:04:03:02:01 "Phone One" (paired), a speaker 0A:0B:0C:0D:0E:0F "Speaker"
// (paired) and a nameless serial device 11:11:11:11:11:11; the serial port is COM7.
extern const char* const kScriptedWorld;
// The scripted world with more lines in its [library] section.
std::string scriptedWorldWith(const std::string& libraryLines);
// The same devices in world mode, with fast timings.
extern const char* const kLiveWorld;

// Which console runs.
struct Program {
    const char* binary;     // the build's program, in WINCE_BIN_DIR
    const char16_t* folder; // its CE folder, as device.ini [programs] places it
    const char* rootTag;    // short: the automation socket's path must fit a Unix socket address
    int listId;             // the main dialog's list
};

struct Device {
    bool library = true;                // \Windows\KAVREN.dll is installed
    size_t libraryCutTo = 0;            // not 0: the library is cut to this many bytes (an interrupted copy)
    // Bytes of the library changed, {offset, new value}: a copy damaged on the way.
    std::vector<std::pair<uint64_t, unsigned char>> libraryBytes;
    std::string world = kScriptedWorld; // bluetooth.world
    int width = 480;                    // the display: landscape by default
    int height = 272;
    double timeScale = 0;               // WINCE_TIME_SCALE (below 1: slower); 0 leaves the platform clock as it is
    bool streamDevice = true;           // device.ini [devices] declares the stream device "QDX4:"
    // device.ini [platform] type; empty keeps the sample's "PocketPC", where only one
    // instance of a program runs.
    std::string platformType;
    // registry.reg values set before the program starts: {key, name, data as REGEDIT4
    // writes it ("\"text\"", "dword:00000001")}.
    std::vector<std::array<std::string, 3>> registryValues;
    // The program's stderr goes to a file in the root (stderrText) instead of the test's.
    bool captureStderr = false;
    // More NAME=value entries for the program's environment, over the test's own.
    std::vector<std::string> environment;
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

// A console running on a device of its own; killed when still running at the end.
class Console {
public:
    Console(const Program& program, const Device& device);
    // Another instance of the program on the device `first` runs on, with the same
    // environment and its own automation socket `socketName`.
    Console(const Console& first, const std::string& socketName);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    const wince::automation::Client& ctl() const { return m_client; }
    // Runs a command that must succeed; its lines.
    std::vector<Json> must(const std::vector<std::string>& args) const;

    // The main dialog's window (template 102), waited for; empty when it never came.
    std::string waitForMainDialog(int timeoutMs = 20000);
    const std::string& mainDialog() const { return m_main; }
    // A visible top-level window made from `templateId`, waited for; empty when none came.
    std::string waitForWindow(int templateId, int timeoutMs = 20000) const;
    // True once no visible window of that template is left.
    bool waitForWindowGone(int templateId, int timeoutMs = 20000) const;
    std::vector<Json> windows() const;
    // The record of the front window: the topmost visible one; null when none is shown.
    Json front() const;
    // The window's record in `windows`, null when it is gone.
    Json window(const std::string& hwnd) const;
    // How many visible windows of that template are open.
    size_t windowCount(int templateId) const;
    // A window's caption; empty when it is gone.
    std::string captionOf(const std::string& window) const;
    // The thread that runs the main dialog (journal lines carry their caller's thread).
    unsigned long mainThread() const;
    // The main dialog's caption.
    std::string caption() const;
    // The main dialog's controls by id.
    std::map<int, Json> controls() const;
    std::map<int, Json> controlsOf(const std::string& window) const;
    std::vector<Line> lines() const;
    std::vector<std::string> lineTexts() const;
    bool enabled(int id) const;
    std::string text(int id) const;
    // The same of another window's control.
    std::vector<Line> linesOf(const std::string& window, int id) const;
    std::vector<std::string> lineTextsOf(const std::string& window, int id) const;
    bool enabledIn(const std::string& window, int id) const;
    std::string textOf(const std::string& window, int id) const;
    // A list view's rows, as their cells' texts.
    std::vector<std::vector<std::string>> rowsOf(const std::string& window, int id) const;

    // Actions on the main dialog, or on another window; each waits until the program is idle.
    void click(int id) const;
    void clickIn(const std::string& window, int id) const;
    void typeIn(const std::string& window, int id, const std::string& text) const;
    void close(const std::string& window) const;
    void select(int index) const;
    void selectIn(const std::string& window, int id, int index) const;
    // A click that is only posted: for a click whose handler blocks (the program does not
    // become idle until something else happens).
    void post(const std::string& window, int id) const;
    void idle() const;

    std::vector<Json> boxes() const;
    // The only open box, answered with OK after its text and caption were read.
    std::optional<std::pair<std::string, std::string>> answerBox() const;
    // Waits until `count` boxes are open.
    std::vector<Json> waitForBoxes(size_t count, int timeoutMs = 20000) const;

    std::vector<std::string> debugLines() const;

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

    // Clicks `id` on the main dialog and waits for the program to end; the exit status.
    int closeWith(int id);
    int waitExit(int timeoutMs = 30000);

    const std::filesystem::path& root() const { return m_root.path(); }
    pid_t pid() const { return m_process->pid(); }
    // What the program wrote to stderr, when the device captures it.
    std::string stderrText() const;

private:
    void launch();

    Program m_program;
    Device m_device;
    test_root::DeviceRoot m_root;
    wince::automation::Client m_client;
    std::unique_ptr<test_program::Process> m_process;
    std::string m_main;
};

} // namespace console_run
