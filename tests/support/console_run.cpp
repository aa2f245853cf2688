// The consoles' system-test driver: launching, reading and driving a console.
#include "console_run.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace console_run {

namespace fs = std::filesystem;

const char* const kScriptedWorld = R"(
[adapter]
name = Test Adapter
address = 00:11:22:33:44:55
spp_port = 7

[library]
mode = scripted

[device 06:05:04:03:02:01]
name = Phone One
services = hf, dun, spp
paired = yes

[device 0A:0B:0C:0D:0E:0F]
name = Speaker
services = a2dp, avrcp
paired = yes

[device 11:11:11:11:11:11]
services = spp
)";

const char* const kLiveWorld = R"(
[adapter]
name = Test Adapter
address = 00:11:22:33:44:55
spp_port = 7

[timing]
discovery_ms = 5
connect_ms = 5
pair_ms = 5
pim_ms = 10
answer_ms = 10

[device 06:05:04:03:02:01]
name = Phone One
services = hf, dun, spp
paired = yes
signal = 4
battery = 2

[device 0A:0B:0C:0D:0E:0F]
name = Speaker
services = a2dp, avrcp
paired = yes

[device 11:11:11:11:11:11]
services = spp
)";

std::string scriptedWorldWith(const std::string& libraryLines)
{
    std::string world = kScriptedWorld;
    const std::string mode = "mode = scripted\n";
    world.insert(world.find(mode) + mode.size(), libraryLines + "\n");
    return world;
}

namespace {

// A copy of the sample device with the program's folder and the test's display and world.
test_root::DeviceRoot layOut(const Program& program, const Device& device)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::sample(program.rootTag);
    root.makeFolder(program.folder)
        .setDeviceIniSection("display", "width=" + std::to_string(device.width) + "\nheight=" + std::to_string(device.height) + "\n")
        .setWorld(device.world);
    if (device.library)
        root.install(test_root::Installed::Kavren);
    if (device.library && device.libraryCutTo)
        fs::resize_file(root.hostPath(u"\\Windows\\KAVREN.dll"), device.libraryCutTo);
    if (device.library && !device.libraryBytes.empty()) {
        std::fstream file(root.hostPath(u"\\Windows\\KAVREN.dll"), std::ios::in | std::ios::out | std::ios::binary);
        for (auto [offset, value] : device.libraryBytes) {
            file.seekp(static_cast<std::streamoff>(offset));
            file.put(static_cast<char>(value));
        }
    }
    if (!device.streamDevice)
        root.setDeviceIniSection("devices", "");
    if (!device.platformType.empty())
        root.setDeviceIniValue("platform", "type", device.platformType);
    for (const auto& [key, name, data] : device.registryValues)
        root.setRegistryValue(key, name, data);
    return root;
}

const char* const kStderrFile = "console.stderr";

std::string describe(const std::vector<std::string>& args)
{
    std::string text;
    for (const auto& arg : args)
        text += (text.empty() ? "" : " ") + arg;
    return text;
}

} // namespace

Console::Console(const Program& program, const Device& device)
    : m_program(program)
    , m_device(device)
    , m_root(layOut(program, device))
    , m_client((m_root.path() / "automation.sock").string(), 20000)
{
    launch();
}

Console::Console(const Console& first, const std::string& socketName)
    : m_program(first.m_program)
    , m_device(first.m_device)
    , m_root(test_root::DeviceRoot::adopt(first.root()))
    , m_client((first.root() / socketName).string(), 20000)
{
    launch();
}

void Console::launch()
{
    test_program::Launch launch;
    launch.binary = m_program.binary;
    launch.socket = m_client.socketPath();
    if (m_device.timeScale > 0) {
        std::ostringstream scale;
        scale << m_device.timeScale;
        launch.environment.push_back("WINCE_TIME_SCALE=" + scale.str());
    }
    launch.environment.insert(launch.environment.end(), m_device.environment.begin(), m_device.environment.end());
    if (m_device.captureStderr)
        launch.stderrFile = (m_root.path() / kStderrFile).string();
    m_process = std::make_unique<test_program::Process>(m_root, launch);
}

Console::~Console() = default;

std::string Console::stderrText() const
{
    std::ifstream in(m_root.path() / kStderrFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<Json> Console::must(const std::vector<std::string>& args) const
{
    wince::automation::Result result = m_client.command(args);
    EXPECT_TRUE(result.ok) << describe(args) << ": " << result.error;
    return result.lines;
}

std::string Console::waitForMainDialog(int timeoutMs)
{
    waitUntil(
        [&] {
            for (const auto& w : m_client.windows().lines)
                if (w["template"].asInt() == 102 && w["visible"].asBool()) {
                    m_main = w["hwnd"].asString();
                    return true;
                }
            return false;
        },
        timeoutMs);
    if (!m_main.empty())
        idle();
    return m_main;
}

std::string Console::waitForWindow(int templateId, int timeoutMs) const
{
    std::string found;
    waitUntil(
        [&] {
            for (const auto& w : m_client.windows().lines)
                if (w["template"].asInt() == templateId && w["visible"].asBool()) {
                    found = w["hwnd"].asString();
                    return true;
                }
            return false;
        },
        timeoutMs);
    if (!found.empty())
        idle();
    return found;
}

bool Console::waitForWindowGone(int templateId, int timeoutMs) const
{
    return waitUntil(
        [&] {
            for (const auto& w : m_client.windows().lines)
                if (w["template"].asInt() == templateId && w["visible"].asBool())
                    return false;
            return true;
        },
        timeoutMs);
}

std::vector<Json> Console::windows() const
{
    return must({ "windows" });
}

Json Console::front() const
{
    // `windows` lists topmost first.
    for (const auto& w : windows())
        if (w["visible"].asBool())
            return w;
    return Json();
}

Json Console::window(const std::string& hwnd) const
{
    for (const auto& w : windows())
        if (w["hwnd"].asString() == hwnd)
            return w;
    return Json();
}

size_t Console::windowCount(int templateId) const
{
    size_t count = 0;
    for (const auto& w : windows())
        if (w["template"].asInt() == templateId && w["visible"].asBool())
            ++count;
    return count;
}

std::string Console::captionOf(const std::string& window) const
{
    Json w = this->window(window);
    return w.isNull() ? std::string() : w["caption"].asString();
}

unsigned long Console::mainThread() const
{
    Json w = window(m_main);
    return w.isNull() ? 0 : static_cast<unsigned long>(w["thread"].asInt());
}

std::string Console::caption() const
{
    for (const auto& w : windows())
        if (w["hwnd"].asString() == m_main)
            return w["caption"].asString();
    ADD_FAILURE() << "the main dialog is gone";
    return {};
}

std::map<int, Json> Console::controls() const
{
    return controlsOf(m_main);
}

std::map<int, Json> Console::controlsOf(const std::string& window) const
{
    std::map<int, Json> byId;
    for (const auto& c : must({ "controls", window }))
        byId[static_cast<int>(c["id"].asInt())] = c;
    return byId;
}

std::vector<Line> Console::lines() const
{
    return linesOf(m_main, m_program.listId);
}

std::vector<std::string> Console::lineTexts() const
{
    return lineTextsOf(m_main, m_program.listId);
}

bool Console::enabled(int id) const
{
    return enabledIn(m_main, id);
}

std::string Console::text(int id) const
{
    return textOf(m_main, id);
}

std::vector<Line> Console::linesOf(const std::string& window, int id) const
{
    std::vector<Line> out;
    auto all = controlsOf(window);
    const Json& list = all[id]["lines"];
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back({ list[i]["text"].asString(), list[i]["data"].asInt(), list[i]["selected"].asBool() });
    return out;
}

std::vector<std::string> Console::lineTextsOf(const std::string& window, int id) const
{
    std::vector<std::string> texts;
    for (const auto& line : linesOf(window, id))
        texts.push_back(line.text);
    return texts;
}

bool Console::enabledIn(const std::string& window, int id) const
{
    return controlsOf(window)[id]["enabled"].asBool();
}

std::string Console::textOf(const std::string& window, int id) const
{
    return controlsOf(window)[id]["text"].asString();
}

std::vector<std::vector<std::string>> Console::rowsOf(const std::string& window, int id) const
{
    std::vector<std::vector<std::string>> out;
    auto all = controlsOf(window);
    const Json& rows = all[id]["rows"];
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> cells;
        const Json& row = rows[i]["cells"];
        for (size_t j = 0; j < row.size(); ++j)
            cells.push_back(row[j].asString());
        out.push_back(cells);
    }
    return out;
}

void Console::click(int id) const
{
    clickIn(m_main, id);
}

void Console::clickIn(const std::string& window, int id) const
{
    must({ "click", window, std::to_string(id) });
    idle();
}

void Console::typeIn(const std::string& window, int id, const std::string& text) const
{
    must({ "type", window, std::to_string(id), text });
    idle();
}

void Console::close(const std::string& window) const
{
    must({ "close", window });
    idle();
}

void Console::select(int index) const
{
    selectIn(m_main, m_program.listId, index);
}

void Console::selectIn(const std::string& window, int id, int index) const
{
    must({ "select", window, std::to_string(id), std::to_string(index) });
    idle();
}

void Console::post(const std::string& window, int id) const
{
    must({ "click", window, std::to_string(id) });
}

void Console::idle() const
{
    wince::automation::Result result = m_client.idle(20000);
    EXPECT_TRUE(result.ok) << "not idle: " << result.error;
}

std::vector<Json> Console::boxes() const
{
    return must({ "boxes" });
}

std::optional<std::pair<std::string, std::string>> Console::answerBox() const
{
    std::vector<Json> open = boxes();
    if (open.size() != 1) {
        ADD_FAILURE() << open.size() << " boxes are open, not one";
        return std::nullopt;
    }
    auto seen = std::make_pair(open[0]["text"].asString(), open[0]["caption"].asString());
    must({ "answer", open[0]["box"].asString(), "OK" });
    idle();
    return seen;
}

std::vector<Json> Console::waitForBoxes(size_t count, int timeoutMs) const
{
    std::vector<Json> open;
    waitUntil(
        [&] {
            open = m_client.boxes().lines;
            return open.size() >= count;
        },
        timeoutMs);
    return open;
}

std::vector<std::string> Console::debugLines() const
{
    std::vector<std::string> out;
    for (const auto& line : must({ "debug" })) {
        std::string text = line["line"].asString();
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        out.push_back(text);
    }
    return out;
}

std::vector<Json> Console::audio() const
{
    return must({ "system", "audio" });
}

void Console::clearAudio() const
{
    must({ "system", "audio", "clear" });
}

std::string Console::sim(const std::string& command) const
{
    // The peer takes the command's words; "double quotes" keep blanks inside one word.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    wince::automation::Result result = m_client.peer("kavren", words);
    if (!result.ok)
        return "error " + result.error;
    // Each answer line carries one line of the library's reply.
    std::string reply;
    for (const auto& line : result.lines)
        reply += (reply.empty() ? "" : "\n") + line["line"].asString();
    return reply;
}

void Console::simOk(const std::string& command) const
{
    std::string reply = sim(command);
    EXPECT_EQ(reply.rfind("ok", 0), 0u) << command << " -> " << reply;
}

std::vector<Call> Console::journal(unsigned long since) const
{
    std::vector<Call> calls;
    std::string text = sim("journal since " + std::to_string(since));
    if (text.rfind("ok", 0) != 0) {
        ADD_FAILURE() << "the journal cannot be read: " << text;
        return calls;
    }
    std::istringstream reply(text);
    std::string line;
    std::getline(reply, line); // "ok ..."
    while (std::getline(reply, line)) {
        std::istringstream fields(line);
        Call call;
        std::string thread;
        if (!(fields >> call.sequence >> thread))
            continue;
        call.thread = std::stoul(thread, nullptr, 16);
        std::getline(fields >> std::ws, call.text);
        call.callback = call.text.rfind("callback ", 0) == 0;
        std::string body = call.callback ? call.text.substr(9) : call.text;
        call.name = body.substr(0, body.find('('));
        calls.push_back(call);
    }
    return calls;
}

unsigned long Console::journalMark() const
{
    std::vector<Call> all = journal();
    return all.empty() ? 0 : all.back().sequence;
}

std::vector<std::string> Console::callsSince(unsigned long since) const
{
    std::vector<std::string> texts;
    for (const auto& call : journal(since)) {
        if (call.callback)
            continue;
        size_t end = call.text.find(") = ");
        texts.push_back(end == std::string::npos ? call.text : call.text.substr(0, end + 1));
    }
    return texts;
}

std::vector<std::string> Console::callNamesSince(unsigned long since) const
{
    std::vector<std::string> names;
    for (const auto& call : journal(since))
        if (!call.callback)
            names.push_back(call.name);
    return names;
}

int Console::closeWith(int id)
{
    must({ "click", m_main, std::to_string(id) });
    return waitExit();
}

int Console::waitExit(int timeoutMs)
{
    return m_process->waitExit(timeoutMs);
}

} // namespace console_run
