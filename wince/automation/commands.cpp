// The commands of the automation channel. Everything reported is read from the live
// windows under the window layer's lock; actions are posted as the messages a device
// would deliver (taps, typed characters, the close button), so they run on the window's
// own thread in its own message loop.
#include "server_internal.h"

#include "command_table.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "control_snapshot.h"
#include "control_states.h"
#include "controls_internal.h"
#include "layout.h"
#include "user_input.h"
#include "window.h"

#include <wince/display.h>
#include <wince/codepage.h>

namespace wince::automation {
namespace {

using namespace wince::user;
namespace input = wince::display::input;

std::string handleText(HWND hwnd)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(hwnd));
    return text;
}

void addHandle(JsonObject& json, std::string_view key, HWND hwnd)
{
    if (hwnd)
        json.add(key, handleText(hwnd));
    else
        json.addNull(key);
}

bool parseNumber(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return end && *end == '\0';
}

// A handle ("0x...") or the exact caption of a top-level window (topmost first). Under
// the lock.
Window* resolveWindow(WindowSystem& system, const std::string& name, std::string& error)
{
    if (name.rfind("0x", 0) == 0 || name.rfind("0X", 0) == 0) {
        long long value = 0;
        Window* window = parseNumber(name, value) ? system.find(reinterpret_cast<HWND>(value)) : nullptr;
        if (!window)
            error = "no window " + name;
        return window;
    }
    std::u16string caption = fromUtf8(name);
    for (HWND top : system.topLevel)
        if (Window* window = system.find(top); window && !window->destroying && window->text == caption)
            return window;
    error = "no window with the caption '" + name + "'";
    return nullptr;
}

// A rectangle as [left, top, right, bottom].
JsonValue rectJson(const RECT& rect)
{
    return JsonValue::array({ rect.left, rect.top, rect.right, rect.bottom });
}

std::string describeControl(const WindowSnapshot& control)
{
    JsonObject json;
    json.add("hwnd", handleText(control.hwnd));
    json.add("id", control.id);
    json.add("class", toUtf8(control.className));
    json.add("text", toUtf8(control.text));
    json.add("enabled", control.enabled);
    json.add("visible", (control.style & WS_VISIBLE) != 0);
    json.addValue("rect", rectJson(control.rect));
    if (control.kind == ControlKind::Button && keepsCheck(control.buttonKind))
        json.add("checked", control.check == BST_CHECKED);
    else
        json.addNull("checked");
    switch (control.kind) {
    case ControlKind::ListBox:
    case ControlKind::ComboBox: {
        JsonValue lines = JsonValue::array();
        for (size_t i = 0; i < control.lines.size(); ++i)
            lines.push_back({ { "text", toUtf8(control.lines[i].text) },
                              { "data", static_cast<long long>(control.lines[i].data) },
                              { "selected", static_cast<int>(i) == control.current } });
        json.addValue("lines", std::move(lines));
        break;
    }
    case ControlKind::ListView: {
        JsonValue columns = JsonValue::array(), rows = JsonValue::array();
        for (const auto& column : control.columns)
            columns.push_back(toUtf8(column.text));
        for (const auto& row : control.rows) {
            JsonValue cells = JsonValue::array();
            for (const auto& cell : row.cells)
                cells.push_back(toUtf8(cell));
            rows.push_back({ { "cells", std::move(cells) },
                             { "data", static_cast<long long>(row.data) },
                             { "selected", row.selected } });
        }
        static const char* views[] = { "icon", "report", "smallicon", "list" };
        json.add("view", views[control.style & LVS_TYPEMASK]);
        json.addValue("columns", std::move(columns));
        json.addValue("rows", std::move(rows));
        break;
    }
    case ControlKind::Progress:
        json.add("position", control.position);
        json.addValue("range", JsonValue::array({ control.low, control.high }));
        break;
    default:
        break;
    }
    return json.str();
}

// The button a person taps in the window's caption, as the display lays it out: the OK
// button, the close box, or none (null). Under the lock.
const char* captionButton(const Window& window)
{
    namespace layout = wince::display::layout;
    wince::display::Node node;
    node.style = window.style;
    node.exStyle = window.exStyle;
    node.rect = window.rect;
    if (!layout::empty(layout::captionOkButton(node)))
        return "ok";
    if (!layout::empty(layout::closeBox(node)))
        return "close";
    return nullptr;
}

Reply windowsCommand()
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Reply reply;
    for (HWND top : system.topLevel) {
        Window* w = system.find(top);
        if (!w || w->destroying)
            continue;
        JsonObject json;
        json.add("hwnd", handleText(top));
        json.add("caption", toUtf8(w->text));
        json.add("class", toUtf8(w->cls->name));
        if (w->dialog && w->dialog->templateId >= 0)
            json.add("template", w->dialog->templateId);
        else
            json.addNull("template");
        addHandle(json, "owner", w->owner);
        json.add("thread", static_cast<long long>(w->thread));
        json.add("visible", (w->style & WS_VISIBLE) != 0);
        json.add("enabled", !(w->style & WS_DISABLED));
        json.add("foreground", system.foreground == top);
        json.add("box", w->messageBox() != nullptr);
        json.addValue("rect", rectJson(screenRect(system, *w)));
        if (const char* button = captionButton(*w))
            json.add("caption_button", button);
        else
            json.addNull("caption_button");
        reply.lines.push_back(json.str());
    }
    return reply;
}

Reply controlsCommand(const std::string& name)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    std::string error;
    Window* window = resolveWindow(system, name, error);
    if (!window)
        return Reply::failure(error);
    Reply reply;
    for (HWND child : window->children)
        if (Window* control = system.find(child))
            reply.lines.push_back(describeControl(snapshotWindow(system, *control)));
    return reply;
}

// The control a user would act on, if the user could reach it: it and every window
// up to its top-level one visible and enabled. Under the lock.
Window* reachableControl(WindowSystem& system, Window& dialog, int id, std::string& error)
{
    Window* control = nullptr;
    for (HWND child : dialog.children)
        if (Window* c = system.find(child); c && c->id == id) {
            control = c;
            break;
        }
    if (!control) {
        error = "the window has no control " + std::to_string(id);
        return nullptr;
    }
    for (Window* w = control; w; w = w->isChild() ? system.find(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE)) {
            error = "control " + std::to_string(id) + " is not visible";
            return nullptr;
        }
        if (w->style & WS_DISABLED) {
            error = w == control ? "control " + std::to_string(id) + " is disabled" : "the window is disabled";
            return nullptr;
        }
    }
    return control;
}

Reply clickCommand(const std::string& name, const std::string& idText)
{
    long long id = 0;
    if (!parseNumber(idText, id))
        return Reply::failure("the control id must be a number");
    auto& system = WindowSystem::get();
    HWND target = nullptr, captionOk = nullptr;
    {
        std::lock_guard guard(system.lock);
        std::string error;
        Window* window = resolveWindow(system, name, error);
        if (!window)
            return Reply::failure(error);
        bool hasControl = false;
        for (HWND child : window->children)
            if (Window* c = system.find(child); c && c->id == id)
                hasControl = true;
        // The OK button in the caption sends IDOK when no control has that id.
        if (!hasControl && id == IDOK && (window->exStyle & WS_EX_CAPTIONOKBTN)) {
            if (window->style & WS_DISABLED)
                return Reply::failure("the window is disabled");
            captionOk = window->hwnd;
        } else {
            Window* control = reachableControl(system, *window, static_cast<int>(id), error);
            if (!control)
                return Reply::failure(error);
            target = control->hwnd;
        }
    }
    if (captionOk)
        input::captionOk(captionOk);
    else
        input::tapCentre(target);
    return {};
}

Reply typeCommand(const std::string& name, const std::string& idText, const std::string& text)
{
    long long id = 0;
    if (!parseNumber(idText, id))
        return Reply::failure("the control id must be a number");
    auto& system = WindowSystem::get();
    HWND target;
    {
        std::lock_guard guard(system.lock);
        std::string error;
        Window* window = resolveWindow(system, name, error);
        Window* control = window ? reachableControl(system, *window, static_cast<int>(id), error) : nullptr;
        if (!control)
            return Reply::failure(error);
        target = control->hwnd;
    }
    // A tap at the right end puts the caret after the text, then each character.
    input::tapEnd(target);
    input::type(target, fromUtf8(text));
    return {};
}

Reply selectCommand(const std::string& name, const std::string& idText, const std::string& indexText)
{
    long long id = 0, index = 0;
    if (!parseNumber(idText, id) || !parseNumber(indexText, index))
        return Reply::failure("the control id and the index must be numbers");
    auto& system = WindowSystem::get();
    HWND target;
    {
        std::lock_guard guard(system.lock);
        std::string error;
        Window* window = resolveWindow(system, name, error);
        Window* control = window ? reachableControl(system, *window, static_cast<int>(id), error) : nullptr;
        if (!control)
            return Reply::failure(error);
        size_t count;
        if (auto* list = control->state<ListBoxState>())
            count = list->lines.all().size();
        else if (auto* combo = control->state<ComboBoxState>())
            count = combo->lines.all().size();
        else if (auto* view = control->state<ListViewState>())
            count = view->items.size();
        else
            return Reply::failure("control " + idText + " is not a list");
        if (index < 0 || static_cast<size_t>(index) >= count)
            return Reply::failure("the list has no line " + indexText);
        target = control->hwnd;
    }
    input::tapItem(target, static_cast<int>(index));
    return {};
}

Reply closeCommand(const std::string& name)
{
    auto& system = WindowSystem::get();
    HWND target;
    {
        std::lock_guard guard(system.lock);
        std::string error;
        Window* window = resolveWindow(system, name, error);
        if (!window)
            return Reply::failure(error);
        if (window->style & WS_DISABLED)
            return Reply::failure("the window is disabled");
        target = window->hwnd;
    }
    input::close(target);
    return {};
}

// The top-level window when it is a message box that can be listed and answered: its
// buttons exist and it has not ended. Under the lock.
Window* openBox(WindowSystem& system, HWND top)
{
    Window* w = system.find(top);
    MessageBoxState* box = w ? w->messageBox() : nullptr;
    if (!box || !box->built || w->destroying || box->ended)
        return nullptr;
    return w;
}

Reply boxesCommand()
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Reply reply;
    for (HWND top : system.topLevel) {
        Window* w = openBox(system, top);
        if (!w)
            continue;
        const MessageBoxState* box = w->messageBox();
        JsonObject json;
        json.add("box", handleText(top));
        json.add("text", toUtf8(box->text));
        json.add("caption", toUtf8(w->text));
        json.add("style", static_cast<long long>(box->style));
        addHandle(json, "owner", w->owner);
        json.add("thread", static_cast<long long>(w->thread));
        reply.lines.push_back(json.str());
    }
    return reply;
}

int buttonId(const std::string& name)
{
    struct Named {
        const char* name;
        int id;
    };
    static const Named names[] = { { "ok", IDOK },       { "cancel", IDCANCEL }, { "abort", IDABORT }, { "retry", IDRETRY },
                                   { "ignore", IDIGNORE }, { "yes", IDYES },       { "no", IDNO } };
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const auto& n : names)
        if (lower == n.name)
            return n.id;
    long long id = 0;
    return parseNumber(name, id) ? static_cast<int>(id) : -1;
}

Reply answerCommand(const std::string& boxName, const std::string& button)
{
    int id = buttonId(button);
    if (id < 0)
        return Reply::failure("unknown button '" + button + "'");
    auto& system = WindowSystem::get();
    HWND target = nullptr;
    {
        std::lock_guard guard(system.lock);
        std::u16string text = fromUtf8(boxName);
        long long handle = 0;
        bool byHandle = (boxName.rfind("0x", 0) == 0) && parseNumber(boxName, handle);
        Window* box = nullptr;
        for (HWND top : system.topLevel) {
            Window* w = openBox(system, top);
            if (!w)
                continue;
            const MessageBoxState* state = w->messageBox();
            if (byHandle ? reinterpret_cast<HWND>(handle) == top : (w->text == text || state->text == text)) {
                box = w;
                break;
            }
        }
        if (!box)
            return Reply::failure("no open message box " + boxName);
        for (HWND child : box->children)
            if (Window* c = system.find(child); c && c->id == id && c->cls->name == u"BUTTON")
                target = child;
        if (!target)
            return Reply::failure("the box has no button " + button);
    }
    input::tapCentre(target);
    return {};
}

// Idle: every thread that owns windows waits for messages with an empty queue and no
// send pending. Under the lock.
bool idleNow(WindowSystem& system)
{
    for (auto& [tid, queue] : system.queues) {
        (void)tid;
        if (queue->windowCount > 0 && (!queue->waiting || !queue->posted.empty() || !queue->incoming.empty()))
            return false;
    }
    return true;
}

Reply idleCommand(const std::vector<std::string>& args)
{
    long long timeout = 10000;
    if (args.size() > 1 && !parseNumber(args[1], timeout))
        return Reply::failure("the time-out must be a number of milliseconds");
    auto& system = WindowSystem::get();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        uint64_t before = 0;
        bool idle;
        {
            std::lock_guard guard(system.lock);
            idle = idleNow(system);
            before = system.activity.load();
        }
        if (idle) {
            // It must stay so: nothing posted, sent or dispatched for a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard guard(system.lock);
            if (idleNow(system) && system.activity.load() == before) {
                Reply reply;
                reply.lines.push_back(JsonObject().add("idle", true).str());
                return reply;
            }
        }
        if (std::chrono::steady_clock::now() > deadline)
            return Reply::failure("the program did not become idle in " + std::to_string(timeout) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The device screen as a PNG file, painted from the windows as they are now.
Reply screenshotCommand(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return Reply::failure("the screenshot's path must be absolute: " + path);
    wince::display::Screenshot shot = wince::display::paintScreen();
    std::string error;
    if (!wince::display::writePng(shot, path, error))
        return Reply::failure(error);
    Reply reply;
    reply.lines.push_back(JsonObject().add("file", path).add("width", shot.width).add("height", shot.height).str());
    return reply;
}

Reply debugCommand()
{
    std::u16string all = wince::debug::text();
    Reply reply;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(u'\n', start);
        std::u16string_view line(all.data() + start, (end == std::u16string::npos ? all.size() : end) - start);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        reply.lines.push_back(JsonObject().add("line", toUtf8(line)).str());
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return reply;
}

std::string versionText(DWORD ms, DWORD ls)
{
    return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls)) + "."
        + std::to_string(LOWORD(ls));
}

// The program's own resources as its resource script lists them: language, dialog
// templates, icon groups, HI_RES_AWARE and the version block.
Reply resourcesCommand()
{
    const wince::res::Module* module = wince::res::findModule(nullptr);
    if (!module)
        return Reply::failure("the program registered no resources");
    JsonValue dialogs = JsonValue::array();
    for (size_t i = 0; i < module->dialogCount; ++i)
        dialogs.push_back(module->dialogs[i].id);
    JsonValue icons = JsonValue::array();
    for (size_t i = 0; i < module->iconCount; ++i)
        icons.push_back(module->icons[i]);
    JsonObject line;
    line.add("language", static_cast<int>(module->language))
        .addValue("dialogs", std::move(dialogs))
        .addValue("icons", std::move(icons))
        .add("hi_res_aware", module->hiResAware);
    if (const wince::res::VersionInfo* version = module->version) {
        JsonValue tables = JsonValue::object();
        for (size_t t = 0; t < version->tableCount; ++t) {
            const wince::res::VersionStringTable& table = version->tables[t];
            JsonValue strings = JsonValue::object();
            for (size_t i = 0; i < table.stringCount; ++i)
                strings[toUtf8(table.strings[i].key)] = toUtf8(table.strings[i].value);
            tables[toUtf8(table.block)] = std::move(strings);
        }
        JsonValue block = JsonValue::object();
        block["file_version"] = versionText(version->fileVersionMS, version->fileVersionLS);
        block["product_version"] = versionText(version->productVersionMS, version->productVersionLS);
        block["strings"] = std::move(tables);
        line.addValue("version", std::move(block));
    } else {
        line.addNull("version");
    }
    Reply reply;
    reply.lines.push_back(line.str());
    return reply;
}

using Arguments = std::vector<std::string>; // the command's name first

// `system NAME ARGS...` and `peer NAME ARGS...`.
Reply callNamedHandler(const Arguments& args)
{
    return callHandler(args[0] == "peer", args[1], Arguments(args.begin() + 2, args.end()));
}

struct Handler {
    std::string_view name;
    Reply (*run)(const Arguments& args); // null: the server answers it before dispatch
};

// What runs each command, in the order of the commands' table.
constexpr Handler kHandlers[] = {
    { "windows", [](const Arguments&) { return windowsCommand(); } },
    { "controls", [](const Arguments& args) { return controlsCommand(args[1]); } },
    { "click", [](const Arguments& args) { return clickCommand(args[1], args[2]); } },
    { "type", [](const Arguments& args) { return typeCommand(args[1], args[2], args[3]); } },
    { "select", [](const Arguments& args) { return selectCommand(args[1], args[2], args[3]); } },
    { "close", [](const Arguments& args) { return closeCommand(args[1]); } },
    { "boxes", [](const Arguments&) { return boxesCommand(); } },
    { "answer", [](const Arguments& args) { return answerCommand(args[1], args.size() > 2 ? args[2] : "OK"); } },
    { "idle", idleCommand },
    { "debug", [](const Arguments&) { return debugCommand(); } },
    { "resources", [](const Arguments&) { return resourcesCommand(); } },
    { "screenshot", [](const Arguments& args) { return screenshotCommand(args[1]); } },
    { "system", callNamedHandler },
    { "peer", callNamedHandler },
    // The client reads an ended program's exit code from its exit file.
    { "exit-code", [](const Arguments&) { return Reply::failure("the program is still running"); } },
    { "wait-exit", nullptr },
};

constexpr bool handlersMatchCommands()
{
    if (std::size(kHandlers) != std::size(commands::kCommands))
        return false;
    for (size_t i = 0; i < std::size(kHandlers); ++i)
        if (kHandlers[i].name != commands::kCommands[i].name)
            return false;
    return true;
}
static_assert(handlersMatchCommands(), "every command has one handler, in the table's order");

} // namespace

Reply dispatch(const std::vector<std::string>& args)
{
    const std::string& name = args.front();
    for (size_t i = 0; i < std::size(kHandlers); ++i) {
        const commands::Command& command = commands::kCommands[i];
        if (name != command.name)
            continue;
        if (kHandlers[i].run && args.size() > commands::requiredArguments(command.arguments))
            return kHandlers[i].run(args);
        break;
    }
    return Reply::failure("unknown command or missing arguments: " + quotedStart(name));
}

} // namespace wince::automation
