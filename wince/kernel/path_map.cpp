// CE paths onto fs/: lexical "." and "..", case-insensitive names, confinement to fs/.
#include "path_map.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <wince/device_root.h>
#include <wince/errors.h>

namespace wince::kernel {

namespace {

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

locale_t caseLocale()
{
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// Where an absolute host path leads, following every link as the host would (dangling
// ones too: creating through them makes their target); the missing rest is kept as
// written. Null for a loop of links.
std::optional<std::filesystem::path> resolveHostPath(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> pending; // components still to walk, last first
    auto push = [&pending](const std::filesystem::path& more) {
        std::vector<std::filesystem::path> parts(more.begin(), more.end());
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    push(path);
    std::filesystem::path result = "/";
    bool missing = false;
    int links = 0;
    while (!pending.empty()) {
        std::filesystem::path part = std::move(pending.back());
        pending.pop_back();
        if (part == "/" || part == "." || part.empty())
            continue;
        if (part == "..") {
            result = result.parent_path();
            continue;
        }
        std::filesystem::path candidate = result / part;
        struct stat info;
        if (missing || lstat(candidate.c_str(), &info) != 0) {
            missing = true;
            result = std::move(candidate);
            continue;
        }
        if (!S_ISLNK(info.st_mode)) {
            result = std::move(candidate);
            continue;
        }
        if (++links > 40)
            return std::nullopt;
        std::error_code ec;
        auto target = std::filesystem::read_symlink(candidate, ec);
        if (ec)
            return std::nullopt;
        if (target.is_absolute())
            result = "/";
        push(target);
    }
    return result;
}

// The resolved fs/ folder, for telling where a link leads.
const std::filesystem::path& canonicalFsRoot()
{
    static const std::filesystem::path root = resolveHostPath(fsRootHost()).value_or(fsRootHost());
    return root;
}

bool isWithin(const std::filesystem::path& path, const std::filesystem::path& root)
{
    auto rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// The entry of `folder` whose name equals `name` case-insensitively (the smallest of
// several such names, so that the answer does not depend on the listing's order).
std::optional<std::string> findNoCase(const std::filesystem::path& folder, std::u16string_view name)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = readdir(dir)) {
        std::string_view candidate(entry->d_name);
        if (candidate == "." || candidate == "..")
            continue;
        if (sameNameNoCase(ceNameOf(candidate), name) && (!found || candidate < *found))
            found = std::string(candidate);
    }
    closedir(dir);
    return found;
}

} // namespace

bool linkStaysInside(const std::filesystem::path& host)
{
    auto target = resolveHostPath(host);
    return target && isWithin(*target, canonicalFsRoot());
}

const std::filesystem::path& fsRootHost()
{
    static const std::filesystem::path root = std::filesystem::absolute(wince::root::fsPath()).lexically_normal();
    return root;
}

constexpr auto kForbidden = [] {
    std::array<bool, 0x80> table {};
    for (char c = 0; c < 0x20; ++c)
        table[static_cast<size_t>(c)] = true;
    for (char c : { '<', '>', ':', '"', '|', '?', '*' })
        table[static_cast<size_t>(c)] = true;
    return table;
}();

bool isForbiddenNameChar(char16_t c)
{
    return c < 0x80 && kForbidden[c];
}

bool hostNameOf(std::u16string_view name, std::string& out)
{
    out.clear();
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        appendUtf8(out, c);
    }
    return true;
}

std::u16string ceNameOf(std::string_view hostName)
{
    std::u16string out;
    out.reserve(hostName.size());
    size_t i = 0;
    while (i < hostName.size()) {
        unsigned char lead = static_cast<unsigned char>(hostName[i]);
        char32_t c = 0xFFFD;
        size_t length = 1;
        if (lead < 0x80) {
            c = lead;
        } else {
            size_t need = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
            if (need && i + need <= hostName.size()) {
                char32_t value = lead & (0x7F >> need);
                bool ok = true;
                for (size_t k = 1; k < need; ++k) {
                    unsigned char next = static_cast<unsigned char>(hostName[i + k]);
                    ok = ok && (next & 0xC0) == 0x80;
                    value = (value << 6) | (next & 0x3F);
                }
                bool shortest = (need == 3 && value >= 0x800) || (need == 4 && value >= 0x10000) || need == 2;
                if (ok && shortest && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                    c = value;
                    length = need;
                }
            }
        }
        // Names that are not UTF-8 show U+FFFD; they cannot be reached by name.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

char16_t foldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    locale_t locale = caseLocale();
    if (!locale)
        return c;
    wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

bool sameNameNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

std::vector<std::string_view> CePath::components() const
{
    std::vector<std::string_view> parts;
    std::string_view rest(relative);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return parts;
}

std::string_view CePath::lastComponent() const
{
    size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string_view(relative) : std::string_view(relative).substr(slash + 1);
}

bool parseCePath(std::u16string_view cePath, CePath& out, DWORD* error)
{
    std::string& host = out.relative;
    if (cePath.empty()) {
        host.clear();
        *error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    // One pass into a buffer large enough for any UTF-8 form (3 bytes per UTF-16 unit
    // at most): names are checked and converted as they are read.
    host.resize(cePath.size() * 3 + 1);
    char* const start = host.data();
    char* end = start;
    auto fail = [&](DWORD code) {
        host.clear();
        *error = code;
        return false;
    };
    size_t i = 0;
    const size_t n = cePath.size();
    while (i < n) {
        while (i < n && isSeparator(cePath[i]))
            ++i;
        if (i == n)
            break;
        const size_t begin = i;
        char* const componentStart = end;
        if (end != start)
            *end++ = '/';
        for (; i < n && !isSeparator(cePath[i]); ++i) {
            char32_t c = cePath[i];
            if (c < 0x80) {
                if (kForbidden[c])
                    return fail(ERROR_INVALID_NAME);
                *end++ = static_cast<char>(c);
                continue;
            }
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && cePath[i + 1] >= 0xDC00 && cePath[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (cePath[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                return fail(ERROR_INVALID_NAME); // an unpaired surrogate names nothing on the host
            }
            if (c < 0x800) {
                *end++ = static_cast<char>(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                *end++ = static_cast<char>(0xE0 | (c >> 12));
                *end++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            } else {
                *end++ = static_cast<char>(0xF0 | (c >> 18));
                *end++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *end++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            *end++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        const std::u16string_view name = cePath.substr(begin, i - begin);
        if (name == u"." || name == u"..") {
            end = componentStart;
            if (name == u"..") {
                if (end == start)
                    return fail(ERROR_ACCESS_DENIED); // never above the device's root
                while (end != start && *(end - 1) != '/')
                    --end;
                if (end != start)
                    --end; // the separator before the dropped name
            }
        }
    }
    host.resize(static_cast<size_t>(end - start));
    return true;
}

std::optional<MappedPath> resolveCePath(const CePath& path, DWORD* error)
{
    MappedPath mapped;
    mapped.host = fsRootHost();
    mapped.exists = true;
    const auto components = path.components();
    const size_t count = components.size();
    for (size_t index = 0; index < count; ++index) {
        const std::string_view name = components[index];
        const bool last = index + 1 == count;
        std::filesystem::path candidate = mapped.host / name;
        struct stat info;
        bool found = lstat(candidate.c_str(), &info) == 0;
        if (!found) {
            // The exact spelling is the common case; only then list the folder.
            if (auto other = findNoCase(mapped.host, ceNameOf(name))) {
                candidate = mapped.host / *other;
                found = lstat(candidate.c_str(), &info) == 0;
            }
        }
        if (found && S_ISLNK(info.st_mode)) {
            if (!linkStaysInside(candidate)) {
                *error = ERROR_ACCESS_DENIED;
                return std::nullopt;
            }
            found = stat(candidate.c_str(), &info) == 0;
        }
        mapped.host = std::move(candidate);
        if (last) {
            mapped.exists = found;
        } else if (!found || !S_ISDIR(info.st_mode)) {
            *error = ERROR_PATH_NOT_FOUND;
            return std::nullopt;
        }
    }
    if (count == 0 && access(mapped.host.c_str(), F_OK) != 0) {
        *error = ERROR_PATH_NOT_FOUND; // the device has no file system at all
        return std::nullopt;
    }
    return mapped;
}

std::optional<std::filesystem::path> mapCePath(std::u16string_view cePath, DWORD* error)
{
    CePath parsed;
    if (!parseCePath(cePath, parsed, error))
        return std::nullopt;
    auto mapped = resolveCePath(parsed, error);
    if (!mapped)
        return std::nullopt;
    return std::move(mapped->host);
}

std::u16string cePathOf(const std::filesystem::path& hostPath)
{
    auto relative = std::filesystem::absolute(hostPath).lexically_normal().lexically_relative(fsRootHost());
    if (relative.empty() || *relative.begin() == "..") {
        auto resolved = resolveHostPath(std::filesystem::absolute(hostPath));
        if (!resolved || !isWithin(*resolved, canonicalFsRoot()))
            return {};
        relative = resolved->lexically_relative(canonicalFsRoot());
    }
    std::u16string ce;
    for (const auto& part : relative) {
        if (part == ".")
            continue;
        ce += u'\\';
        ce += ceNameOf(part.native());
    }
    return ce.empty() ? std::u16string(u"\\") : ce;
}

int openBeneath(const std::string& relative, int flags, mode_t mode)
{
    // fs/ stays open for the process: every open resolves beneath it in one system call.
    static std::atomic<int> rootFd { -1 };
    static std::atomic<bool> unsupported { false };
    if (unsupported.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    int root = rootFd.load(std::memory_order_acquire);
    if (root < 0) {
        int fd = open(fsRootHost().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        int expected = -1;
        if (!rootFd.compare_exchange_strong(expected, fd, std::memory_order_acq_rel)) {
            close(fd);
            fd = expected;
        }
        root = fd;
    }
    open_how how {};
    how.flags = static_cast<unsigned long long>(flags) | O_CLOEXEC;
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    do {
        fd = syscall(SYS_openat2, root, relative.empty() ? "." : relative.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOSYS)
        unsupported.store(true, std::memory_order_relaxed);
    return static_cast<int>(fd);
}

} // namespace wince::kernel
