// Modules: shared objects of the device's file system, loaded with dlopen, and the
// "coredll.dll" pseudo-module.
#include <wince/modules.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include <wince/codepage.h>
#include <wince/debug.h>
#include <wince/errors.h>
#include <wince/fault.h>
#include <wince/process.h>

#include "core_exports.h"
#include "elf_image.h"
#include "module_file_hold.h"
#include "path_map.h"
#include "process_table.h"

namespace wince::kernel {

namespace {

const auto kProgramModule = reinterpret_cast<HMODULE>(uintptr_t { 0x00010000 });
const auto kCoreModule = reinterpret_cast<HMODULE>(uintptr_t { 0x01F60000 });
constexpr std::u16string_view kCorePath = u"\\Windows\\coredll.dll";

// A host file by identity: another name of a loaded file (a link) is the same module.
using FileId = std::pair<dev_t, ino_t>;

struct Module {
    void* library = nullptr;
    link_map* map = nullptr; // tells the module's own exports from its dependencies'
    std::u16string cePath;
    FileId file;
    int fd = -1; // what the host loader opened: it knows the module as "/proc/self/fd/<fd>"
    ModuleFileHold hold;
    unsigned references = 0;
};

struct Lingering {
    int fd = -1;
    ModuleFileHold hold;
};

struct Modules {
    // Recursive: a library's constructors and destructors may load and free modules.
    // Like the Windows loader lock, it is held while they run, so they must not wait
    // for another thread that loads a module.
    std::recursive_mutex lock;
    std::map<uintptr_t, Module> loaded;
    // Values grow by 64 KB, like module bases, and are never reused.
    uintptr_t next = 0x10000000;
    // Descriptors of freed modules whose library stays mapped (one that is never unloaded,
    // or one another library uses): the host loader still knows it by the descriptor's
    // name, so the number is kept from every other file and the same file loads through it
    // again. The file stays held while it is mapped.
    std::map<FileId, Lingering> lingering;
};

Modules& modules()
{
    static Modules* table = new Modules; // exit handlers free modules
    return *table;
}

void report(std::u16string_view call, std::u16string_view subject, const std::string& problem)
{
    debug::append(u"wince: " + std::u16string(call) + u"(" + std::u16string(subject) + u"): " + fromUtf8(problem) + u"\r\n");
}

std::u16string_view fileNameOf(std::u16string_view path)
{
    size_t slash = path.rfind(u'\\');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Windows adds ".dll" to a module name without an extension.
std::u16string withExtension(std::u16string_view name)
{
    std::u16string full(name);
    if (fileNameOf(name).find(u'.') == std::u16string_view::npos)
        full += u".dll";
    return full;
}

bool isCoreModule(std::u16string_view name)
{
    std::u16string full = withExtension(name);
    if (full.find(u'\\') == std::u16string::npos)
        return sameNameNoCase(full, fileNameOf(kCorePath));
    return sameNameNoCase(full, kCorePath);
}

std::u16string programFolder()
{
    std::u16string path = process::programCePath();
    return path.substr(0, path.rfind(u'\\'));
}

struct ModuleFile {
    int fd = -1;
    std::filesystem::path host;
};

// Opens the file a module name stands for: bare names in the program's folder, then in
// \Windows; names with a backslash as CE paths (relative ones from the root, as CE
// has no current folder). A folder of the name is passed over, as the CE loader passes
// over what it cannot open as a file; anything else that opens is the module's file. The
// open never blocks, even on a FIFO.
std::optional<ModuleFile> openModuleFile(const std::u16string& name, std::u16string& passedOver)
{
    std::vector<std::u16string> candidates;
    if (name.find(u'\\') == std::u16string::npos) {
        candidates.push_back(programFolder() + u"\\" + name);
        candidates.push_back(u"\\Windows\\" + name);
    } else {
        candidates.push_back(name.front() == u'\\' ? name : u"\\" + name);
    }
    for (const auto& candidate : candidates) {
        DWORD error = 0;
        auto host = mapCePath(candidate, &error);
        if (!host)
            continue;
        int fd;
        do {
            fd = ::open(host->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            passedOver = candidate;
            ::close(fd);
            continue;
        }
        return ModuleFile { fd, *host };
    }
    return std::nullopt;
}

std::string loaderName(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// After a failed load or the last FreeLibrary: the descriptor is closed unless the host
// loader still has a library under its name.
void letGo(Modules& table, int fd, FileId file, ModuleFileHold hold)
{
    if (void* still = dlopen(loaderName(fd).c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(still);
        table.lingering.insert_or_assign(file, Lingering { fd, std::move(hold) });
        return;
    }
    ::close(fd);
}

HMODULE loadModule(LPCWSTR lpLibFileName, const char* call)
{
    if (fault::shouldFail(call))
        return nullptr;
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string_view requested(lpLibFileName);
    if (requested.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (isCoreModule(requested))
        return kCoreModule;
    const std::u16string callName(call, call + std::char_traits<char>::length(call));
    std::u16string name = withExtension(requested);
    std::u16string passedOver;
    auto file = openModuleFile(name, passedOver);
    if (!file) {
        if (!passedOver.empty())
            report(callName, requested, toUtf8(passedOver) + " is a folder, not a module");
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    struct stat info {};
    fstat(file->fd, &info);
    const FileId id { info.st_dev, info.st_ino };
    std::u16string cePath = cePathOf(file->host);

    Modules& table = modules();
    std::lock_guard guard(table.lock);
    for (auto& [value, module] : table.loaded) {
        if (module.file == id) {
            ::close(file->fd);
            ++module.references;
            return reinterpret_cast<HMODULE>(value);
        }
    }
    // Held from before the check, so that no write cuts the image between the check and
    // the mapping.
    ModuleFileHold hold(info);
    // The host loader maps segments without a look at the file's size: an image cut short
    // would fault inside it. The descriptor checked is the one it loads.
    std::string problem = elfImageProblem(file->fd);
    if (!problem.empty()) {
        ::close(file->fd);
        report(callName, requested, toUtf8(cePath) + ": " + problem);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    int fd = file->fd;
    if (auto lingering = table.lingering.find(id); lingering != table.lingering.end()) {
        ::close(fd);
        fd = lingering->second.fd;
        hold = std::move(lingering->second.hold);
        table.lingering.erase(lingering);
    }
    void* library = dlopen(loaderName(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        std::string text = why ? why : "dlopen failed";
        letGo(table, fd, id, std::move(hold));
        report(callName, requested, text);
        // A library it needs is missing or broken: Windows reports the module as not found.
        SetLastError(text.find("position-independent executable") != std::string::npos ? ERROR_BAD_EXE_FORMAT
                                                                                       : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Module module;
    module.library = library;
    dlinfo(library, RTLD_DI_LINKMAP, &module.map);
    module.cePath = std::move(cePath);
    module.file = id;
    module.fd = fd;
    module.hold = std::move(hold);
    module.references = 1;
    uintptr_t value = table.next;
    table.next += 0x10000;
    table.loaded.emplace(value, std::move(module));
    return reinterpret_cast<HMODULE>(value);
}

FARPROC findExport(HMODULE hModule, const char* name)
{
    if (hModule == kCoreModule) {
        FARPROC entry = findCoreExport(name);
        if (!entry)
            SetLastError(ERROR_PROC_NOT_FOUND);
        return entry;
    }
    if (hModule == kProgramModule) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    Modules& table = modules();
    std::lock_guard guard(table.lock);
    auto it = table.loaded.find(reinterpret_cast<uintptr_t>(hModule));
    if (it == table.loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = dlsym(it->second.library, name);
    Dl_info info;
    link_map* owner = nullptr;
    if (!symbol || !dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP)
        || owner != it->second.map) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// Names given as small numbers are ordinals, which shared objects do not have.
bool isOrdinal(const void* name)
{
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

} // namespace

} // namespace wince::kernel

using namespace wince::kernel;

// LoadLibraryW: search order and reference counting as on CE; see modules.h.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName)
{
    return loadModule(lpLibFileName, "LoadLibraryW");
}

// LoadLibraryExW: the plain form only; data-file and no-resolve loads are not supported.
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
    if (hFile || dwFlags) {
        wince::debug::append(u"wince: LoadLibraryExW: only hFile null and dwFlags 0 are supported\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return loadModule(lpLibFileName, "LoadLibraryExW");
}

// FreeLibrary: dlclose when the last reference goes; a stale HMODULE is ERROR_INVALID_HANDLE.
BOOL FreeLibrary(HMODULE hLibModule)
{
    if (wince::fault::shouldFail("FreeLibrary"))
        return FALSE;
    if (hLibModule == kProgramModule || hLibModule == kCoreModule)
        return TRUE;
    Modules& table = modules();
    std::lock_guard guard(table.lock);
    auto it = table.loaded.find(reinterpret_cast<uintptr_t>(hLibModule));
    if (it == table.loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second.references > 0)
        return TRUE;
    Module module = std::move(it->second);
    table.loaded.erase(it);
    if (dlclose(module.library) != 0) {
        const char* problem = dlerror();
        report(u"FreeLibrary", module.cePath, problem ? problem : "dlclose failed");
    }
    letGo(table, module.fd, module.file, std::move(module.hold));
    return TRUE;
}

// GetProcAddressW: the CE form, with a wide name; exports are ASCII names.
FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName)
{
    if (wince::fault::shouldFail("GetProcAddressW"))
        return nullptr;
    if (isOrdinal(lpProcName)) {
        wince::debug::append(u"wince: GetProcAddressW: ordinals are not supported\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::string name;
    for (const WCHAR* p = lpProcName; *p; ++p) {
        if (*p >= 0x80) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        name += static_cast<char>(*p);
    }
    return findExport(hModule, name.c_str());
}

// GetProcAddress: the narrow form of desktop Windows.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (wince::fault::shouldFail("GetProcAddress"))
        return nullptr;
    if (isOrdinal(lpProcName)) {
        wince::debug::append(u"wince: GetProcAddress: ordinals are not supported\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return findExport(hModule, lpProcName);
}

// GetModuleFileNameW: CE paths; truncation keeps the terminator (see modules.h).
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    if (wince::fault::shouldFail("GetModuleFileNameW"))
        return 0;
    std::u16string path;
    if (wince::kernel::processPathOf(reinterpret_cast<HANDLE>(hModule), path)) {
        // Windows CE: a process handle names that process's executable.
    } else if (!hModule || hModule == kProgramModule) {
        path = wince::process::programCePath();
    } else if (hModule == kCoreModule) {
        path = kCorePath;
    } else {
        Modules& table = modules();
        std::lock_guard guard(table.lock);
        auto it = table.loaded.find(reinterpret_cast<uintptr_t>(hModule));
        if (it == table.loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        path = it->second.cePath;
    }
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (!lpFilename) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count = path.size();
    if (count >= nSize) {
        count = nSize - 1;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy_n(path.begin(), count, lpFilename);
    lpFilename[count] = 0;
    return static_cast<DWORD>(count);
}

// GetModuleHandleW: a loaded module by file name or CE path; no reference is taken.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName)
{
    if (wince::fault::shouldFail("GetModuleHandleW"))
        return nullptr;
    if (!lpModuleName)
        return kProgramModule;
    std::u16string_view requested(lpModuleName);
    if (isCoreModule(requested))
        return kCoreModule;
    std::u16string name = withExtension(requested);
    bool byPath = name.find(u'\\') != std::u16string::npos;
    auto matches = [&](std::u16string_view path) {
        return sameNameNoCase(byPath ? path : fileNameOf(path), name);
    };
    if (matches(wince::process::programCePath()))
        return kProgramModule;
    Modules& table = modules();
    std::lock_guard guard(table.lock);
    for (const auto& [value, module] : table.loaded)
        if (matches(module.cePath))
            return reinterpret_cast<HMODULE>(value);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}
