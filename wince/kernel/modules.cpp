// Modules: shared objects of the device's file system, loaded with dlopen, and the
// "coredll.dll" pseudo-module.
#include <wince/modules.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include <wince/codepage.h>
#include <wince/debug.h>
#include <wince/errors.h>
#include <wince/fault.h>
#include <wince/process.h>

#include "core_exports.h"
#include "path_map.h"
#include "process_table.h"

namespace wince::kernel {

namespace {

const auto kProgramModule = reinterpret_cast<HMODULE>(uintptr_t { 0x00010000 });
const auto kCoreModule = reinterpret_cast<HMODULE>(uintptr_t { 0x01F60000 });
constexpr std::u16string_view kCorePath = u"\\Windows\\coredll.dll";

struct Module {
    void* library = nullptr;
    link_map* map = nullptr; // tells the module's own exports from its dependencies'
    std::u16string cePath;
    std::filesystem::path host;
    unsigned references = 0;
};

struct Modules {
    // Recursive: a library's constructors and destructors may load and free modules.
    // Like the Windows loader lock, it is held while they run, so they must not wait
    // for another thread that loads a module.
    std::recursive_mutex lock;
    std::map<uintptr_t, Module> loaded;
    // Values grow by 64 KB, like module bases, and are never reused.
    uintptr_t next = 0x10000000;
};

Modules& modules()
{
    static Modules* table = new Modules; // exit handlers free modules
    return *table;
}

void report(std::u16string_view call, std::u16string_view subject, const std::string& problem)
{
    std::u16string text;
    codepage::toWide(CP_UTF8, problem, text);
    debug::append(u"wince: " + std::u16string(call) + u"(" + std::u16string(subject) + u"): " + text + u"\r\n");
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

// The host file a module name stands for: bare names in the program's folder, then in
// \Windows; names with a backslash as CE paths (relative ones from the root, as CE
// has no current folder).
std::optional<std::filesystem::path> findModuleFile(const std::u16string& name)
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
        std::error_code ec;
        if (host && std::filesystem::is_regular_file(*host, ec))
            return host;
    }
    return std::nullopt;
}

// A shared object of this host's word size; anything else cannot be a module here.
bool isSharedObject(const std::filesystem::path& host)
{
    unsigned char header[EI_NIDENT + 4] = {};
    std::ifstream in(host, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    if (std::memcmp(header, ELFMAG, SELFMAG) != 0)
        return false;
    if (header[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32))
        return false;
    unsigned type = header[EI_DATA] == ELFDATA2MSB ? (header[EI_NIDENT] << 8) | header[EI_NIDENT + 1]
                                                     : header[EI_NIDENT] | (header[EI_NIDENT + 1] << 8);
    return type == ET_DYN;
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
    std::u16string name = withExtension(requested);
    auto host = findModuleFile(name);
    if (!host) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(*host, ec);
    if (ec)
        canonical = *host;

    Modules& table = modules();
    std::lock_guard guard(table.lock);
    for (auto& [value, module] : table.loaded) {
        if (module.host == canonical) {
            ++module.references;
            return reinterpret_cast<HMODULE>(value);
        }
    }
    if (!isSharedObject(canonical)) {
        report(u"LoadLibraryW", requested, "not a shared object of this host");
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    void* library = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* problem = dlerror();
        std::string text = problem ? problem : "dlopen failed";
        report(u"LoadLibraryW", requested, text);
        // A library it needs is missing or broken: Windows reports the module as not found.
        SetLastError(text.find("position-independent executable") != std::string::npos ? ERROR_BAD_EXE_FORMAT
                                                                                       : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Another name of a file already loaded (a link) is the same module.
    for (auto& [value, module] : table.loaded) {
        if (module.library == library) {
            dlclose(library);
            ++module.references;
            return reinterpret_cast<HMODULE>(value);
        }
    }
    Module module;
    module.library = library;
    dlinfo(library, RTLD_DI_LINKMAP, &module.map);
    module.cePath = cePathOf(*host);
    module.host = canonical;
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
