// The drawing libraries (Cairo, Pango, X11) come into a process only when its screen is
// first painted: windows and messages alone, which is all the generator uses, never load
// them.
#include <gtest/gtest.h>

#include <windows.h>
#include <wince/display.h>

#include <link.h>

#include <cstring>
#include <string>

namespace {

bool mapped(const char* name)
{
    struct Search {
        const char* name;
        bool found;
    } search { name, false };
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->name))
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

const char* const kDrawing[] = { "libwince_display.so", "libcairo.so", "libpango-1.0.so", "libX11.so" };

TEST(DrawingLibrary, IsLoadedOnlyWhenTheScreenIsFirstPainted)
{
    HWND window = CreateWindowExW(0, u"STATIC", u"Idle", WS_POPUP | WS_VISIBLE, 0, 0, 100, 40, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetWindowTextW(window, u"Still idle");
    ASSERT_TRUE(PostMessageW(window, WM_USER, 0, 0));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    for (const char* library : kDrawing)
        EXPECT_FALSE(mapped(library)) << library << " was loaded by windows and messages alone";

    wince::display::Screenshot shot = wince::display::paintScreen();
    EXPECT_GT(shot.width, 0);
    EXPECT_EQ(shot.pixels.size(), static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height));
    for (const char* library : kDrawing)
        EXPECT_TRUE(mapped(library)) << library << " was not loaded by the first screenshot";
    DestroyWindow(window);
}

} // namespace
