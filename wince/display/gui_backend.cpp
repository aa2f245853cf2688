// The desktop window: Xlib for the window and a person's input, Cairo's Xlib surface to
// show the renderer's frames in it. One thread of its own owns the X connection; it
// reads the window layer only through the scene, and acts on it only through posted
// messages (user_input.h).
#include "gui_backend.h"

#include <wince/debug.h>
#include <wince/modules.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "renderer.h"
#include "scene.h"
#include "screen_taps.h"
#include "user_input.h"

// Last: Xlib's macros (None, Bool, True, ...) would reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

namespace wince::display {

bool displayScale(const char* setting, double& scale)
{
    scale = 1;
    if (!setting || !*setting)
        return true;
    char* end = nullptr;
    double value = std::strtod(setting, &end);
    if (!end || *end != '\0' || !std::isfinite(value) || value < 1 || value > 8)
        return false;
    scale = value;
    return true;
}

namespace {

using Clock = std::chrono::steady_clock;

// Frames no closer together than this: a burst of changes paints once.
constexpr auto kFrameGap = std::chrono::milliseconds(15);
// How long typing waits for the program to take the tap before it (a program busy for
// longer gets the keys where its focus is then).
constexpr auto kTapSettles = std::chrono::milliseconds(2000);

// The program's name as the device knows it: its module's file name without ".exe".
std::string programName()
{
    WCHAR path[MAX_PATH] = {};
    std::u16string_view name;
    if (GetModuleFileNameW(nullptr, path, MAX_PATH))
        name = path;
    name = name.substr(name.find_last_of(u"\\/") == std::u16string_view::npos ? 0 : name.find_last_of(u"\\/") + 1);
    if (name.size() > 4 && (name.substr(name.size() - 4) == u".exe" || name.substr(name.size() - 4) == u".EXE"))
        name.remove_suffix(4);
    std::string out;
    for (char16_t c : name)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out.empty() ? std::string(program_invocation_short_name) : out;
}

// The character a key types, for keys without a virtual-key code of the device's own.
char16_t characterOf(KeySym symbol, const char* typed, int typedLength)
{
    if ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF))
        return static_cast<char16_t>(symbol); // Latin-1 key symbols are their characters
    if ((symbol & 0xFF000000) == 0x01000000 && (symbol & 0x00FFFFFF) <= 0xFFFF)
        return static_cast<char16_t>(symbol & 0xFFFF); // Unicode key symbols
    if (typedLength == 1 && static_cast<unsigned char>(typed[0]) >= 0x20 && typed[0] != 0x7F)
        return static_cast<unsigned char>(typed[0]);
    return 0;
}

class GuiBackend final : public Backend {
public:
    GuiBackend(Display* display, double scale) : m_display(display), m_scale(scale)
    {
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }

    const char* name() const override { return "gui"; }

    void windowChanged(HWND, Change) override
    {
        if (!m_dirty.exchange(true))
            wake();
    }

    void start() { m_thread = std::thread([this] { run(); }); }

    void stop()
    {
        m_stopping = true;
        wake();
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

private:
    void wake()
    {
        uint64_t one = 1;
        if (m_wake >= 0)
            (void)!::write(m_wake, &one, sizeof(one));
    }

    void run()
    {
        createWindow();
        auto last = Clock::now() - kFrameGap;
        for (;;) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                handle(event);
            }
            if (m_stopping)
                break;
            int timeout = -1;
            if (m_dirty) {
                auto wait = kFrameGap - (Clock::now() - last);
                if (wait <= Clock::duration::zero()) {
                    m_dirty = false;
                    paintFrame();
                    present();
                    last = Clock::now();
                    continue;
                }
                timeout = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1;
            }
            pollfd watched[2] = { { ConnectionNumber(m_display), POLLIN, 0 }, { m_wake, POLLIN, 0 } };
            ::poll(watched, 2, timeout);
            uint64_t count;
            while (::read(m_wake, &count, sizeof(count)) > 0) {
            }
        }
        cairo_surface_destroy(m_surface);
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }

    void createWindow()
    {
        const int screen = DefaultScreen(m_display);
        m_width = GetSystemMetrics(SM_CXSCREEN);
        m_height = GetSystemMetrics(SM_CYSCREEN);
        const auto width = static_cast<unsigned>(std::lround(m_width * m_scale));
        const auto height = static_cast<unsigned>(std::lround(m_height * m_scale));
        m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, width, height, 0,
                                       BlackPixel(m_display, screen), BlackPixel(m_display, screen));
        // The device's screen does not change its size.
        XSizeHints* size = XAllocSizeHints();
        size->flags = PMinSize | PMaxSize;
        size->min_width = size->max_width = static_cast<int>(width);
        size->min_height = size->max_height = static_cast<int>(height);
        XSetWMNormalHints(m_display, m_window, size);
        XFree(size);
        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint;
        hints->input = True;
        XSetWMHints(m_display, m_window, hints);
        XFree(hints);
        XClassHint* klass = XAllocClassHint();
        std::string resource = "wince", className = "Wince";
        klass->res_name = resource.data();
        klass->res_class = className.data();
        XSetClassHint(m_display, m_window, klass);
        XFree(klass);

        std::string title = programName() + " - device screen";
        XStoreName(m_display, m_window, title.c_str());
        Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        long pid = ::getpid();
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        m_deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(m_display, m_window, &m_deleteWindow, 1);
        XSelectInput(m_display, m_window,
                     ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask
                         | StructureNotifyMask);
        XMapWindow(m_display, m_window);
        m_surface = cairo_xlib_surface_create(m_display, m_window, DefaultVisual(m_display, screen),
                                              static_cast<int>(width), static_cast<int>(height));
        XFlush(m_display);
    }

    void paintFrame()
    {
        m_scene = readScene();
        m_frame = Renderer::get().paint(m_scene);
    }

    void present()
    {
        if (m_frame.pixels.empty())
            return;
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(m_frame.pixels.data()), CAIRO_FORMAT_RGB24, m_frame.width, m_frame.height,
            m_frame.width * 4);
        cairo_t* cr = cairo_create(m_surface);
        cairo_scale(cr, m_scale, m_scale);
        cairo_set_source_surface(cr, image, 0, 0);
        // Whole scales keep the device's pixels sharp.
        bool whole = m_scale == std::floor(m_scale);
        cairo_pattern_set_filter(cairo_get_source(cr), whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(image);
        cairo_surface_flush(m_surface);
        XFlush(m_display);
    }

    POINT devicePoint(int x, int y) const
    {
        return POINT { static_cast<LONG>(std::floor(x / m_scale)), static_cast<LONG>(std::floor(y / m_scale)) };
    }

    void handle(XEvent& event)
    {
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0)
                present();
            break;
        case ButtonPress:
            // Without a window manager nobody else gives the window the keyboard.
            XSetInputFocus(m_display, m_window, RevertToParent, event.xbutton.time);
            if (event.xbutton.button == Button1)
                pointerDown(devicePoint(event.xbutton.x, event.xbutton.y));
            else if (event.xbutton.button == Button4 || event.xbutton.button == Button5)
                wheel(devicePoint(event.xbutton.x, event.xbutton.y), event.xbutton.button == Button4 ? -3 : 3);
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1)
                pointerUp(devicePoint(event.xbutton.x, event.xbutton.y));
            break;
        case KeyPress:
        case KeyRelease:
            keyEvent(event.xkey, event.type == KeyPress);
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow)
                closeButton();
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        default:
            break;
        }
    }

    void pointerDown(POINT point)
    {
        Reach r = reach(m_scene, point);
        // A tap anywhere else closes an open combo box's list.
        for (HWND combo : openCombos(m_scene))
            if (combo != r.hwnd)
                input::dropDown(combo, false);
        if (r.what == Reach::What::Nothing || !input::whyUnreachable(r.hwnd).empty())
            return;
        switch (r.what) {
        case Reach::What::Control:
            input::press(r.hwnd, r.client);
            m_pressed = r;
            m_tapped = r.hwnd;
            break;
        case Reach::What::Item:
            input::tapItem(r.hwnd, r.index);
            break;
        case Reach::What::ScrollBar:
            input::scrollTo(r.hwnd, r.index);
            break;
        case Reach::What::ComboArrow:
            input::dropDown(r.hwnd, !r.open);
            break;
        case Reach::What::ComboItem:
            input::tapItem(r.hwnd, r.index);
            if (r.open)
                input::dropDown(r.hwnd, false);
            break;
        case Reach::What::CaptionOk:
            input::captionOk(r.hwnd);
            break;
        case Reach::What::Close:
            input::close(r.hwnd);
            break;
        case Reach::What::Nothing:
            break;
        }
    }

    void pointerUp(POINT point)
    {
        Reach pressed = std::exchange(m_pressed, Reach {});
        if (!pressed.hwnd)
            return;
        const RECT& r = pressed.rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            input::release(pressed.hwnd, POINT { point.x - r.left, point.y - r.top });
        else
            input::cancelPress(pressed.hwnd);
    }

    void wheel(POINT point, int lines)
    {
        WheelTarget target = wheelTarget(m_scene, point);
        if (target.hwnd)
            input::scrollTo(target.hwnd, std::clamp(target.top + lines, 0, target.last));
    }

    // Return, Escape and Tab arrive as WM_KEYDOWN and WM_KEYUP: the dialog acts on them.
    // In a text field every other key is typed as WM_CHAR alone, as `type` does (its own
    // case; Backspace erases), so that characters keep their order. Elsewhere a key with
    // a code of its own (space, digits, letters, Backspace) goes down and up, so that a
    // button hears its space bar.
    void keyEvent(XKeyEvent& event, bool down)
    {
        char typed[16] = {};
        KeySym symbol = 0;
        int length = XLookupString(&event, typed, sizeof(typed), &symbol, nullptr);
        UINT dialogKey = 0;
        char16_t c = 0;
        switch (symbol) {
        case XK_Return:
        case XK_KP_Enter:
            dialogKey = VK_RETURN;
            break;
        case XK_Escape:
            dialogKey = VK_ESCAPE;
            break;
        case XK_Tab:
            dialogKey = VK_TAB;
            break;
        case XK_BackSpace:
            c = u'\b';
            break;
        default:
            c = characterOf(symbol, typed, length);
            break;
        }
        if (!dialogKey && !c)
            return;
        // The keys go where the focus is once the last tap has been taken: a tap on a
        // field and typing straight after it reach the field.
        if (m_tapped) {
            auto deadline = Clock::now() + kTapSettles;
            while (!input::handled(m_tapped) && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_tapped = nullptr;
        }
        HWND target = input::keyboardTarget();
        if (!target || !input::whyUnreachable(target).empty())
            return;
        if (dialogKey) {
            input::key(target, dialogKey, down);
            return;
        }
        UINT code = 0;
        if (!input::takesText(target)) {
            if (c == u'\b' || c == u' ' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
                code = c;
            else if (c >= u'a' && c <= u'z')
                code = c - u'a' + u'A';
        }
        if (code)
            input::key(target, code, down);
        else if (down)
            input::character(target, c);
    }

    // The window's close button closes the foreground dialog, as a device's would.
    void closeButton()
    {
        HWND foreground = GetForegroundWindow();
        if (foreground && input::whyUnreachable(foreground).empty()) {
            input::close(foreground);
            return;
        }
        for (auto it = m_scene.windows.rbegin(); it != m_scene.windows.rend(); ++it)
            if (input::whyUnreachable(it->hwnd).empty()) {
                input::close(it->hwnd);
                return;
            }
    }

    Display* m_display;
    const double m_scale;
    int m_wake = -1;
    std::atomic<bool> m_dirty { true };
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;

    // The window thread's own.
    ::Window m_window = 0;
    Atom m_deleteWindow = 0;
    cairo_surface_t* m_surface = nullptr;
    int m_width = 0;
    int m_height = 0;
    Scene m_scene; // the frame on show, which taps are read from
    Screenshot m_frame;
    Reach m_pressed; // the control a press went to, until its release
    HWND m_tapped = nullptr; // the last control pressed, until the keys after it are routed
};

std::atomic<GuiBackend*> g_gui { nullptr };

// An X request that fails (a focus the server refuses) is reported, not fatal.
int reportXError(Display*, XErrorEvent* error)
{
    std::u16string line = u"display: the X server refused a request (error ";
    for (char c : std::to_string(error->error_code))
        line += static_cast<char16_t>(c);
    line += u")\r\n";
    wince::debug::append(line);
    return 0;
}

// The window closes with the program, before the exit handlers registered earlier run.
void closeAtExit()
{
    if (GuiBackend* gui = g_gui.load())
        gui->stop();
}

} // namespace

Backend* openGuiBackend(std::string& why)
{
    double scale = 1;
    const char* setting = std::getenv("WINCE_DISPLAY_SCALE");
    if (!displayScale(setting, scale)) {
        std::u16string line = u"display: WINCE_DISPLAY_SCALE is not a scale from 1 to 8; using 1\r\n";
        wince::debug::append(line);
        std::fprintf(stderr, "display: WINCE_DISPLAY_SCALE '%s' is not a scale from 1 to 8; using 1\n", setting);
    }
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        why = "DISPLAY is not set (on a Wayland desktop the window needs Xwayland)";
        return nullptr;
    }
    Display* display = XOpenDisplay(name);
    if (!display) {
        why = std::string("the X display '") + name + "' cannot be opened";
        return nullptr;
    }
    XSetErrorHandler(reportXError);
    auto* gui = new GuiBackend(display, scale); // lives as long as the process
    g_gui = gui;
    std::atexit(closeAtExit);
    gui->start();
    return gui;
}

} // namespace wince::display
