// Loads the drawing library, libwince_display.so beside this library, on first use.
#include "drawing_library.h"

#include <wince/debug.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace wince::display {

namespace {

// Opens the shared object that sits beside the one holding this code and fetches its table of
// function pointers; paintScreen and writePng forward through that table. The outcome, a table or
// a reason, is kept in one static, so a failure is remembered too and later calls neither retry
// nor reload.
struct Loaded {
    const DrawingLibrary* library = nullptr;
    std::string why;
};

Loaded load()
{
    Loaded loaded;
    Dl_info self {};
    // The address of a function here tells which loaded file contains it, so the path doesn't
    // depend on the working directory.
    if (!dladdr(reinterpret_cast<void*>(&drawingLibrary), &self) || !self.dli_fname) {
        loaded.why = "the window layer's own library cannot be found";
        return loaded;
    }
    const auto path = std::filesystem::path(self.dli_fname).parent_path() / "libwince_display.so";
    // Never unloaded: the desktop window's thread and exit handler run its code.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* error = dlerror();
        loaded.why = "the drawing library cannot be loaded: " + std::string(error ? error : path.string());
        return loaded;
    }
    auto entry = reinterpret_cast<decltype(&wince_drawing_library)>(dlsym(handle, "wince_drawing_library"));
    if (!entry) {
        loaded.why = path.string() + " is not the drawing library";
        return loaded;
    }
    loaded.library = entry();
    return loaded;
}

void report(const std::string& why)
{
    std::u16string line = u"display: ";
    // Through unsigned char, byte 0xE9 becomes U+00E9; a signed char would widen to 0xFFE9.
    for (char c : why)
        line += static_cast<char16_t>(static_cast<unsigned char>(c));
    wince::debug::append(line + u"\r\n");
    std::fprintf(stderr, "display: %s\n", why.c_str());
}

} // namespace

const DrawingLibrary* drawingLibrary(std::string& why)
{
    // Concurrent first callers wait here until one of them has finished load().
    static const Loaded loaded = load();
    why = loaded.why;
    return loaded.library;
}

Screenshot paintScreen()
{
    std::string why;
    if (const DrawingLibrary* drawing = drawingLibrary(why))
        return drawing->paintScreen();
    report(why);
    return {}; // empty: writePng refuses it
}

bool writePng(const Screenshot& screen, const std::string& path, std::string& error)
{
    // On success this also empties error, discarding whatever the caller had in it.
    const DrawingLibrary* drawing = drawingLibrary(error);
    return drawing && drawing->writePng(screen, path, error);
}

} // namespace wince::display
