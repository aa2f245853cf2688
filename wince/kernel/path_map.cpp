// CE paths onto fs/: lexical "." and "..", case-insensitive names, confinement to fs/.
#include "path_map.h"

#include "folder_listing.h"
#include "respelling_cache.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cwctype>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <wince/codepage.h>
#include <wince/device_root.h>
#include <wince/errors.h>

namespace wince::kernel {

namespace {

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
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

std::u16string ceNameOf(std::string_view hostName)
{
    // Names that are not UTF-8 show U+FFFD; they cannot be reached by name.
    std::u16string out;
    codepage::toWide(CP_UTF8, hostName, out);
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
    out.relative.clear();
    auto fail = [&](DWORD code) {
        *error = code;
        return false;
    };
    if (cePath.empty())
        return fail(ERROR_PATH_NOT_FOUND);
    // Names are checked and "." and ".." applied on the CE spelling, joined with '/';
    // the host spelling is its UTF-8 form.
    std::u16string kept;
    kept.reserve(cePath.size());
    size_t i = 0;
    const size_t n = cePath.size();
    while (i < n) {
        while (i < n && isSeparator(cePath[i]))
            ++i;
        if (i == n)
            break;
        const size_t begin = i;
        for (; i < n && !isSeparator(cePath[i]); ++i) {
            const char16_t c = cePath[i];
            if (c < 0x80 && kForbidden[c])
                return fail(ERROR_INVALID_NAME);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && cePath[i + 1] >= 0xDC00 && cePath[i + 1] <= 0xDFFF)
                ++i;
            else if (c >= 0xD800 && c <= 0xDFFF)
                return fail(ERROR_INVALID_NAME); // an unpaired surrogate names nothing on the host
        }
        const std::u16string_view name = cePath.substr(begin, i - begin);
        if (name == u".")
            continue;
        if (name == u"..") {
            if (kept.empty())
                return fail(ERROR_ACCESS_DENIED); // never above the device's root
            size_t slash = kept.rfind(u'/');
            kept.resize(slash == std::u16string::npos ? 0 : slash);
            continue;
        }
        if (!kept.empty())
            kept += u'/';
        kept += name;
    }
    codepage::toMultiByte(CP_UTF8, kept, out.relative);
    return true;
}

std::optional<MappedPath> resolveCePath(const CePath& path, DWORD* error)
{
    MappedPath mapped;
    mapped.host = fsRootHost();
    mapped.exists = true;
    // What an open of this spelling may reuse: the host spelling and the kept listings
    // that chose it, as long as no link is on the way.
    std::string hostRelative;
    std::vector<ListingUsed> listingsUsed; // by increasing depth
    bool rememberable = true;
    const auto components = path.components();
    const size_t count = components.size();
    for (size_t index = 0; index < count; ++index) {
        const std::string_view name = components[index];
        const bool last = index + 1 == count;
        std::filesystem::path candidate;
        bool found = false;
        EntryKind kind = EntryKind::Other;
        struct stat info;
        FolderStamp stamp;
        if (auto listing = keptListing(mapped.host, &stamp)) {
            // The folder is unchanged since it was listed: its listing answers.
            const FolderListing::Entry* entry = listing->find(name, ceNameOf(name));
            candidate = mapped.host / (entry ? std::string_view(entry->hostName) : name);
            found = entry != nullptr;
            if (entry) {
                kind = entry->kind;
                if (entry->hostName != name)
                    listingsUsed.push_back({ index, stamp });
            }
        } else {
            candidate = mapped.host / name;
            found = lstat(candidate.c_str(), &info) == 0;
            if (!found) {
                // The exact spelling is the common case; only then list the folder.
                bool kept = false;
                auto listing = readAndKeepListing(mapped.host, &kept, &stamp);
                if (const FolderListing::Entry* entry = listing ? listing->find(name, ceNameOf(name)) : nullptr) {
                    candidate = mapped.host / entry->hostName;
                    found = lstat(candidate.c_str(), &info) == 0;
                    if (kept)
                        listingsUsed.push_back({ index, stamp });
                    else
                        rememberable = false;
                }
            }
            if (found)
                kind = entryKindOf(info.st_mode);
        }
        if (found && kind == EntryKind::Link) {
            rememberable = false;
            if (!linkStaysInside(candidate)) {
                *error = ERROR_ACCESS_DENIED;
                return std::nullopt;
            }
            found = stat(candidate.c_str(), &info) == 0;
            if (found)
                kind = entryKindOf(info.st_mode);
        }
        if (!hostRelative.empty())
            hostRelative += '/';
        hostRelative += candidate.filename().native();
        mapped.host = std::move(candidate);
        if (last) {
            mapped.exists = found;
        } else if (!found || kind != EntryKind::Folder) {
            *error = ERROR_PATH_NOT_FOUND;
            return std::nullopt;
        }
    }
    if (count == 0 && access(mapped.host.c_str(), F_OK) != 0) {
        *error = ERROR_PATH_NOT_FOUND; // the device has no file system at all
        return std::nullopt;
    }
    if (rememberable && mapped.exists && !listingsUsed.empty())
        rememberRespelling(path.relative, hostRelative, listingsUsed);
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

int fsRootDescriptor()
{
    // fs/ stays open for the process: every open resolves beneath it in one system call.
    static std::atomic<int> rootFd { -1 };
    int root = rootFd.load(std::memory_order_acquire);
    if (root >= 0)
        return root;
    int fd = open(fsRootHost().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int expected = -1;
    if (!rootFd.compare_exchange_strong(expected, fd, std::memory_order_acq_rel)) {
        close(fd);
        fd = expected;
    }
    return fd;
}

int openBeneath(const std::string& relative, int flags, mode_t mode)
{
    static std::atomic<bool> unsupported { false };
    if (unsupported.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    const int root = fsRootDescriptor();
    if (root < 0)
        return -1;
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
