// System test: the sample dialog program runs headless on a temporary device root and
// is driven and read through wince-ctl, as a person's script would.
#include <wince/automation.h>

#include <test_device_root.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using wince::automation::Json;

// The build's bin folder: the test, the sample program and wince-ctl are built there.
std::string binDir()
{
    if (const char* dir = std::getenv("WINCE_BIN_DIR"))
        return dir;
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

std::string quote(const std::string& arg)
{
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct CtlResult {
    int status = -1;
    std::vector<Json> lines;
    std::string output;
};

// The sample program running on a device root.
class SampleProgram {
public:
    explicit SampleProgram(const test_root::DeviceRoot& root, const std::string& socketName = "auto.sock")
        : m_socket((root.path() / socketName).string())
    {
        m_pid = fork();
        if (m_pid == 0) {
            root.useForThisProcess();
            setenv("WINCE_AUTOMATION", m_socket.c_str(), 1);
            std::string program = binDir() + "/automation_sample";
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~SampleProgram()
    {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    CtlResult ctl(const std::vector<std::string>& args) const
    {
        std::string command = quote(binDir() + "/wince-ctl") + " --socket " + quote(m_socket);
        for (const auto& arg : args)
            command += " " + quote(arg);
        CtlResult result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return result;
        char buffer[8192];
        std::string line;
        while (fgets(buffer, sizeof(buffer), pipe)) {
            result.output += buffer;
            line += buffer;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                result.lines.push_back(Json::parse(line));
                line.clear();
            }
        }
        int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    // Waits for the window with that caption, then for the program to be idle.
    Json waitForWindow(const std::string& caption) const
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            CtlResult windows = ctl({ "windows" });
            for (const auto& w : windows.lines)
                if (w["caption"].asString() == caption && w["visible"].asBool()) {
                    EXPECT_EQ(ctl({ "idle", "20000" }).status, 0);
                    return w;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Json();
    }
    // Waits for the process itself to end; its exit status.
    int reap(int timeoutMs = 20000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -2000;
    }
    const std::string& socket() const { return m_socket; }

private:
    std::string m_socket;
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// Each test's programs run on a copy of the sample device of its own.
class AutomationSystem : public ::testing::Test {
protected:
    test_root::DeviceRoot m_root = test_root::DeviceRoot::sample("wince-automation");
};

const Json* control(const CtlResult& controls, int id)
{
    for (const auto& c : controls.lines)
        if (c["id"].asInt() == id)
            return &c;
    return nullptr;
}

TEST_F(AutomationSystem, ADialogProgramIsDrivenAndReadThroughTheChannel)
{
    SampleProgram program(m_root);
    Json window = program.waitForWindow("Sample");
    ASSERT_TRUE(window.isObject()) << "the sample dialog did not appear";
    EXPECT_EQ(window["class"].asString(), "Dialog");
    EXPECT_EQ(window["template"].asInt(), 100);
    EXPECT_TRUE(window["enabled"].asBool());
    EXPECT_TRUE(window["foreground"].asBool());
    EXPECT_TRUE(window["owner"].isNull());
    const std::string dialog = window["hwnd"].asString();

    // The controls as they are now.
    CtlResult controls = program.ctl({ "controls", "Sample" });
    ASSERT_EQ(controls.status, 0) << controls.output;
    ASSERT_EQ(controls.lines.size(), 13u);
    EXPECT_EQ(controls.lines[0]["class"].asString(), "BUTTON");
    EXPECT_EQ(controls.lines[0]["text"].asString(), "Hello");
    EXPECT_TRUE(control(controls, 1003)->operator[]("checked").asBool());
    EXPECT_FALSE(control(controls, 1004)->operator[]("checked").asBool());
    EXPECT_TRUE(control(controls, 1000)->operator[]("checked").isNull());
    EXPECT_EQ((*control(controls, 1007))["columns"].size(), 2u);
    EXPECT_EQ((*control(controls, 1008))["range"][1].asInt(), 100);

    // Typing and clicking as a user: the sorted list takes its lines in order.
    for (const char* name : { "Zed", "Abe" }) {
        EXPECT_EQ(program.ctl({ "type", dialog, "1001", name }).status, 0);
        EXPECT_EQ(program.ctl({ "click", "Sample", "1006" }).status, 0);
        EXPECT_EQ(program.ctl({ "idle" }).status, 0);
        // The edit keeps its text: empty it with backspaces the way a user would.
        EXPECT_EQ(program.ctl({ "type", dialog, "1001", "\b\b\b" }).status, 0);
    }
    EXPECT_EQ(program.ctl({ "select", "Sample", "1002", "1" }).status, 0);
    EXPECT_EQ(program.ctl({ "click", "Sample", "1004" }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    controls = program.ctl({ "controls", "Sample" });
    const Json& names = (*control(controls, 1002))["lines"];
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]["text"].asString(), "Abe");
    EXPECT_EQ(names[0]["data"].asInt(), 2);
    EXPECT_EQ(names[1]["text"].asString(), "Zed");
    EXPECT_EQ(names[1]["data"].asInt(), 1);
    EXPECT_TRUE(names[1]["selected"].asBool());
    EXPECT_EQ((*control(controls, 1010))["text"].asString(), "selected Zed");
    EXPECT_EQ((*control(controls, 1001))["text"].asString(), "");
    EXPECT_TRUE((*control(controls, 1004))["checked"].asBool());
    EXPECT_FALSE((*control(controls, 1003))["checked"].asBool());
    const Json& rows = (*control(controls, 1007))["rows"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["cells"][0].asString(), "Abe");
    EXPECT_EQ(rows[0]["cells"][1].asString(), "2");
    EXPECT_EQ(rows[0]["data"].asInt(), 20);
    EXPECT_EQ((*control(controls, 1008))["position"].asInt(), 50);

    // A message box of the dialog: it disables its owner until it is answered.
    EXPECT_EQ(program.ctl({ "click", "Sample", "1000" }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    CtlResult boxes = program.ctl({ "boxes" });
    ASSERT_EQ(boxes.lines.size(), 1u);
    EXPECT_EQ(boxes.lines[0]["text"].asString(), "Hello there");
    EXPECT_EQ(boxes.lines[0]["caption"].asString(), "automation_sample"); // the program's name
    EXPECT_EQ(boxes.lines[0]["owner"].asString(), dialog);
    CtlResult refused = program.ctl({ "click", "Sample", "1006" });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.lines.back()["error"].asString(), "the window is disabled");
    EXPECT_EQ(program.ctl({ "answer", boxes.lines[0]["box"].asString() }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    EXPECT_TRUE(program.ctl({ "boxes" }).lines.empty());

    // A box on a worker thread runs its own loop there.
    EXPECT_EQ(program.ctl({ "click", "Sample", "1009" }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    boxes = program.ctl({ "boxes" });
    ASSERT_EQ(boxes.lines.size(), 1u);
    EXPECT_EQ(boxes.lines[0]["caption"].asString(), "Worker");
    EXPECT_NE(boxes.lines[0]["thread"].asInt(), window["thread"].asInt());
    EXPECT_EQ(program.ctl({ "answer", "Worker", "Yes" }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    EXPECT_EQ((*control(program.ctl({ "controls", "Sample" }), 1010))["text"].asString(), "answer 6");

    // The debug channel, a peer the program registered, and a missing system service.
    CtlResult debug = program.ctl({ "debug" });
    bool started = false;
    for (const auto& line : debug.lines)
        started |= line["line"].asString() == "[Sample]started";
    EXPECT_TRUE(started) << debug.output;
    CtlResult peer = program.ctl({ "peer", "sample", "a", "b c\td" });
    ASSERT_EQ(peer.status, 0) << peer.output;
    EXPECT_EQ(peer.lines[0]["args"][1].asString(), "b c\td");
    EXPECT_EQ(program.ctl({ "peer", "nobody" }).status, 1);
    // The program's resources: a neutral language and no version block.
    CtlResult resources = program.ctl({ "resources" });
    ASSERT_EQ(resources.status, 0) << resources.output;
    ASSERT_EQ(resources.lines.size(), 1u);
    EXPECT_EQ(resources.lines[0]["language"].asInt(), 0);
    ASSERT_EQ(resources.lines[0]["dialogs"].size(), 1u);
    EXPECT_EQ(resources.lines[0]["dialogs"][0].asInt(), window["template"].asInt());
    EXPECT_EQ(resources.lines[0]["icons"].size(), 1u);
    EXPECT_TRUE(resources.lines[0]["hi_res_aware"].asBool());
    EXPECT_TRUE(resources.lines[0]["version"].isNull());
    CtlResult power = program.ctl({ "system", "power", "0x00200000" });
    ASSERT_EQ(power.status, 0) << power.output;
    EXPECT_EQ(power.lines[0]["flags"].asString(), "0x00200000");
    EXPECT_EQ(program.ctl({ "exit-code" }).status, 1); // still running

    // Closing the dialog ends the program with the dialog's result (IDCANCEL).
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    CtlResult ended = program.ctl({ "wait-exit", "20000" });
    ASSERT_EQ(ended.status, 0) << ended.output;
    EXPECT_EQ(ended.lines[0]["exit_code"].asInt(), 2);
    EXPECT_EQ(program.reap(), 2);
    CtlResult code = program.ctl({ "exit-code" });
    ASSERT_EQ(code.status, 0);
    EXPECT_EQ(code.lines[0]["exit_code"].asInt(), 2);
}

TEST_F(AutomationSystem, TheCaptionOkButtonEndsWithIdOk)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    EXPECT_EQ(program.ctl({ "click", "Sample", "1" }).status, 0);
    wince::automation::Client client(program.socket());
    wince::automation::Result ended = client.waitExit(20000);
    ASSERT_TRUE(ended.ok) << ended.error;
    EXPECT_EQ(ended.lines[0]["exit_code"].asInt(), 1);
    EXPECT_EQ(program.reap(), 1);
}

// A box is listed, and can be answered, only once its buttons exist: a script that
// answers the moment a box shows never finds one half built.
TEST_F(AutomationSystem, ABoxIsListedOnlyOnceItCanBeAnswered)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    wince::automation::Client client(program.socket());
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(client.click("Sample", 1000).ok);
        std::vector<Json> open;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (open.empty() && std::chrono::steady_clock::now() < end)
            open = client.boxes().lines;
        ASSERT_EQ(open.size(), 1u);
        wince::automation::Result answered = client.answer(open[0]["box"].asString());
        ASSERT_TRUE(answered.ok) << answered.error;
        ASSERT_TRUE(client.idle(20000).ok);
    }
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

TEST_F(AutomationSystem, RefusalsAreReportedAsErrors)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        { { "controls", "Nothing" }, "no window with the caption 'Nothing'" },
        { { "click", "Sample", "4242" }, "the window has no control 4242" },
        { { "select", "Sample", "1002", "0" }, "the list has no line 0" },
        { { "select", "Sample", "1000", "0" }, "control 1000 is not a list" },
        { { "answer", "Nobody" }, "no open message box Nobody" },
        { { "system", "mount", "Nowhere" }, "cannot mount Nowhere" },
        { { "system", "reboot" }, "no system service is registered as 'reboot'" },
        { { "system", "audio", "loud" }, "usage: system audio [clear]" },
        { { "frobnicate" }, "unknown command or missing arguments: frobnicate" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        CtlResult result = program.ctl(c.args);
        EXPECT_EQ(result.status, 1);
        ASSERT_FALSE(result.lines.empty());
        EXPECT_EQ(result.lines.back()["error"].asString(), c.error);
    }
    EXPECT_EQ(program.ctl({ "click", "Sample", "1011" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

TEST_F(AutomationSystem, IdleWaitsWhileAWindowsThreadIsBusy)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    EXPECT_EQ(program.ctl({ "click", "Sample", "1012" }).status, 0);
    CtlResult busy = program.ctl({ "idle", "300" });
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.lines.back()["error"].asString(), "the program did not become idle in 300 ms");
    m_root.writeFile(u"\\rest", "");
    EXPECT_EQ(program.ctl({ "idle", "20000" }).status, 0);
    EXPECT_EQ((*control(program.ctl({ "controls", "Sample" }), 1010))["text"].asString(), "rested");
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

TEST_F(AutomationSystem, ASecondStartBringsTheFirstForwardAndEnds)
{
    SampleProgram first(m_root, "first.sock");
    ASSERT_TRUE(first.waitForWindow("Sample").isObject());
    SampleProgram second(m_root, "second.sock");
    EXPECT_EQ(second.reap(), 255); // WinMain's -1
    Json window = first.waitForWindow("Sample");
    EXPECT_TRUE(window["foreground"].asBool());
    CtlResult closed = first.ctl({ "close", "Sample" });
    EXPECT_EQ(closed.status, 0) << closed.output;
    EXPECT_EQ(first.reap(), 2);
}

} // namespace
