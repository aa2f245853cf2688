// The desktop window under Xvfb: the console started with WINCE_DISPLAY=gui shows its
// screen in an X window; xdotool taps and types there as a person would, and what the
// program did is read back through wince-ctl. Xvfb is started here on a display number
// it picks itself; the tests are skipped only when it cannot start at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <memory>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program_run.h"
#include "wait_until.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using display_test::Device;
using display_test::Program;

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        std::string folder = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// An X server of our own: Xvfb names the display it took on a pipe (-displayfd).
class VirtualDesktop {
public:
    VirtualDesktop()
    {
        if (!onPath("Xvfb")) {
            m_why = "Xvfb is not installed (scripts/setup.sh installs the xvfb package)";
            return;
        }
        int pipe[2];
        if (::pipe(pipe) != 0) {
            m_why = "no pipe for Xvfb";
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            ::close(pipe[0]);
            int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            std::string fd = std::to_string(pipe[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(pipe[1]);
        std::string number;
        pollfd p { pipe[0], POLLIN, 0 };
        char c;
        while (::poll(&p, 1, 30000) > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (number.empty()) {
            m_why = "Xvfb did not start";
            return;
        }
        m_display = ":" + number;
        m_x = XOpenDisplay(m_display.c_str());
        if (!m_x)
            m_why = "Xvfb started on " + m_display + " but cannot be reached";
    }
    ~VirtualDesktop()
    {
        if (m_x)
            XCloseDisplay(m_x);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool up() const { return m_x != nullptr; }
    const std::string& why() const { return m_why; }
    const std::string& name() const { return m_display; }
    Display* x() const { return m_x; }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_why;
    Display* m_x = nullptr;
};

class DesktopWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_desktop = new VirtualDesktop; }
    static void TearDownTestSuite()
    {
        delete s_desktop;
        s_desktop = nullptr;
    }
    void SetUp() override
    {
        if (!s_desktop->up())
            GTEST_SKIP() << "no X server for the window tests: " << s_desktop->why();
        ASSERT_TRUE(onPath("xdotool")) << "xdotool is not installed (scripts/setup.sh installs it)";
    }

    std::unique_ptr<Program> launch(Device device, double scale = 1)
    {
        device.environment.push_back({ "WINCE_DISPLAY", "gui" });
        device.environment.push_back({ "DISPLAY", s_desktop->name() });
        device.environment.push_back({ "WINCE_DISPLAY_SCALE", std::to_string(scale) });
        return std::make_unique<Program>(device);
    }

    // The program's window, once the server shows it.
    Window windowOf(pid_t pid)
    {
        Display* x = s_desktop->x();
        Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
        Window found = 0;
        waitUntil(
            [&] {
                Window root, parent, *children = nullptr;
                unsigned count = 0;
                XSync(x, False);
                if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
                    return false;
                for (unsigned i = 0; i < count && !found; ++i) {
                    Atom type;
                    int format;
                    unsigned long items, after;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                           &after, &data) == Success && data && items == 1) {
                        XWindowAttributes attributes;
                        if (*reinterpret_cast<long*>(data) == pid && XGetWindowAttributes(x, children[i], &attributes)
                            && attributes.map_state == IsViewable)
                            found = children[i];
                    }
                    if (data)
                        XFree(data);
                }
                if (children)
                    XFree(children);
                return found != 0;
            },
            30000);
        return found;
    }

    // xdotool, as a person's hand: a click at a point of the window.
    void tapAt(Window window, int x, int y)
    {
        std::string command = "DISPLAY=" + s_desktop->name() + " xdotool mousemove --sync --window "
            + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) + " click 1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void xdotool(const std::string& arguments)
    {
        std::string command = "DISPLAY=" + s_desktop->name() + " xdotool " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void tapControl(Window window, const RECT& rect, double scale = 1)
    {
        tapAt(window, static_cast<int>((rect.left + rect.right) / 2 * scale),
              static_cast<int>((rect.top + rect.bottom) / 2 * scale));
    }

    // Pixels of the window that differ from the program's screenshot (scaled up).
    int differences(const Program& app, Window window, double scale = 1)
    {
        pixels::Screenshot shot = app.screenshot();
        int width = static_cast<int>(shot.width * scale), height = static_cast<int>(shot.height * scale);
        XImage* image = XGetImage(s_desktop->x(), window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        int different = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                different += (XGetPixel(image, x, y) & 0xFFFFFF)
                    != (shot.at(static_cast<int>(x / scale), static_cast<int>(y / scale)) & 0xFFFFFF);
        XDestroyImage(image);
        return different;
    }
    // A person taps what the window shows: wait until it shows the program's screen.
    bool shown(const Program& app, Window window, double scale = 1)
    {
        app.idle();
        return waitUntil([&] { return differences(app, window, scale) == 0; }, 30000);
    }

    // What a window manager sends when the window's close button is pressed.
    void pressCloseButton(Window window)
    {
        Display* x = s_desktop->x();
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
        XFlush(x);
    }

    static VirtualDesktop* s_desktop;
};

VirtualDesktop* DesktopWindow::s_desktop = nullptr;

bool hasLine(const Program& app, const std::string& main, const std::string& text)
{
    auto lines = app.controls(main)[1001]["lines"];
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i]["text"].asString() == text)
            return true;
    return false;
}

TEST_F(DesktopWindow, ATapOnStartStartsTheStack)
{
    const double scale = 2;
    auto app = launch(Device {}, scale);
    std::string main = app->waitForWindow("Sorvane", 30000);
    ASSERT_FALSE(main.empty());
    Window window = windowOf(app->pid());
    ASSERT_NE(window, 0u) << "no window on the desktop";
    XWindowAttributes attributes;
    XGetWindowAttributes(s_desktop->x(), window, &attributes);
    EXPECT_EQ(attributes.width, 960);
    EXPECT_EQ(attributes.height, 544);
    ASSERT_TRUE(shown(*app, window, scale));

    tapControl(window, Program::rectOf(app->controls(main)[1000]), scale);
    EXPECT_TRUE(waitUntil([&] { return hasLine(*app, main, "BlueTooth Start"); }, 30000))
        << "the tap on START did not reach the program";
    EXPECT_FALSE(app->controls(main)[1000]["enabled"].asBool());
}

TEST_F(DesktopWindow, ShowsWhatTheRendererPaints)
{
    auto app = launch(Device {});
    std::string main = app->waitForWindow("Sorvane", 30000);
    ASSERT_FALSE(main.empty());
    Window window = windowOf(app->pid());
    ASSERT_NE(window, 0u);
    // The window repaints a moment after the last change.
    EXPECT_TRUE(shown(*app, window)) << differences(*app, window) << " pixels of the window differ from the screenshot";
    // And after the next one.
    app->must({ "click", main, "1000" });
    EXPECT_TRUE(shown(*app, window)) << differences(*app, window) << " pixels differ after START";
}

TEST_F(DesktopWindow, TypingGoesToTheTappedEdit)
{
    Device device;
    device.program = "automation_sample";
    auto app = launch(device);
    std::string dialog = app->waitForWindow("Sample", 30000);
    ASSERT_FALSE(dialog.empty());
    Window window = windowOf(app->pid());
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(shown(*app, window));
    tapControl(window, Program::rectOf(app->controls(dialog)[1001]));
    xdotool("type --delay 20 'Kim Lee!'");
    EXPECT_TRUE(waitUntil([&] { return app->controls(dialog)[1001]["text"].asString() == "Kim Lee!"; }, 30000))
        << "typed: " << app->controls(dialog)[1001]["text"].asString();
    xdotool("key BackSpace");
    EXPECT_TRUE(waitUntil([&] { return app->controls(dialog)[1001]["text"].asString() == "Kim Lee"; }, 30000))
        << "after Backspace: " << app->controls(dialog)[1001]["text"].asString();
    // A tap on Add puts the text into the list; a tap on its line selects it.
    tapControl(window, Program::rectOf(app->controls(dialog)[1006]));
    ASSERT_TRUE(waitUntil([&] { return app->controls(dialog)[1002]["lines"].size() == 1; }, 30000));
    RECT list = Program::rectOf(app->controls(dialog)[1002]);
    tapAt(window, list.left + 10, list.top + 6);
    EXPECT_TRUE(waitUntil([&] { return app->controls(dialog)[1010]["text"].asString() == "selected Kim Lee"; }, 30000));
}

TEST_F(DesktopWindow, TheCloseButtonClosesTheForegroundDialog)
{
    Device device;
    device.library = false; // the box "Load KAVREN.dll Fail" comes before the main dialog
    auto app = launch(device);
    std::vector<wince::automation::Json> boxes;
    ASSERT_TRUE(waitUntil([&] { return !(boxes = app->ctl().boxes().lines).empty(); }, 30000));
    EXPECT_EQ(boxes[0]["caption"].asString(), "ERROR");
    Window window = windowOf(app->pid());
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(shown(*app, window));

    pressCloseButton(window);
    std::string main = app->waitForWindow("Sorvane", 30000);
    ASSERT_FALSE(main.empty()) << "the box did not close";
    EXPECT_TRUE(app->ctl().boxes().lines.empty());

    pressCloseButton(window);
    EXPECT_EQ(app->waitExit(30000), 0) << "closing the main dialog ends the program";
}

} // namespace
