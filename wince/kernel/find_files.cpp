// FindFirstFileW / FindNextFileW / FindClose over a folder of fs/.
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <wince/fault.h>
#include <wince/files.h>

#include "file_object.h"
#include "path_map.h"

using namespace wince::kernel;

namespace {

// A search's results, taken when it starts.
class FindObject final : public KernelObject {
public:
    explicit FindObject(std::vector<WIN32_FIND_DATAW> entries)
        : m_entries(std::move(entries))
    {
    }
    // The type name this object gives through the KernelObject interface.
    const char* typeName() const override { return "find"; }
    bool next(WIN32_FIND_DATAW* data)
    {
        // The lock makes the position check, the copy and the advance one step, so two threads
        // calling FindNextFileW on one handle can't be given the same entry or step past the end.
        std::lock_guard guard(m_lock);
        if (m_next >= m_entries.size())
            return false;
        *data = m_entries[m_next++];
        return true;
    }

private:
    std::mutex m_lock;
    // Filled by the constructor and not changed afterwards; only m_next moves. Files created or
    // deleted after the search began therefore don't alter what it reports.
    std::vector<WIN32_FIND_DATAW> m_entries;
    // Index of the entry to hand out next; once it equals m_entries.size() the search is
    // exhausted, and later calls keep returning false.
    size_t m_next = 0;
};

// Decides which of the two ways FindFirstFileW takes: looking up one name, or reading the whole
// folder.
bool hasWildcard(std::u16string_view name)
{
    return name.find_first_of(u"*?") != std::u16string_view::npos;
}

// '*' matches any run of characters, '?' exactly one; case-insensitive.
bool matchPart(std::u16string_view pattern, std::u16string_view name)
{
    // starP remembers the latest '*' and starN where its run ends in the name; npos means no '*'
    // has been met, so a mismatch is final.
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || foldCase(pattern[p]) == foldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            // On a mismatch the latest '*' takes one more character and matching resumes after it.
            // With "*ab" against "aab", 'b' fails at the second 'a', the star grows to cover the
            // first 'a', and "ab" then matches. Going back to the latest star is enough, since an
            // earlier one could gain nothing by growing.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which match the empty
    // run: "a*" matches "a", but "a?" does not.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// As on Windows, a pattern ending in ".*" also matches names without an extension
// ("*.*" matches everything).
bool matches(std::u16string_view pattern, std::u16string_view name)
{
    if (matchPart(pattern, name))
        return true;
    // The second try drops the last two characters of the pattern: "data.*" becomes "data" and so
    // finds a file of that name. Names that contain a dot are left to the first try.
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" && name.find(u'.') == std::u16string_view::npos
        && matchPart(pattern.substr(0, pattern.size() - 2), name);
}

// Converts one entry's stat data to the Win32 record. It returns false for a name that would not
// fit cFileName with its terminator, and the callers then leave the entry out.
bool fill(WIN32_FIND_DATAW& data, const std::u16string& name, const struct stat& info, int dirFd, const char* hostName)
{
    if (name.size() >= MAX_PATH)
        return false;
    // Clears the fields that are not set below, so the caller never receives leftover stack
    // contents.
    data = WIN32_FIND_DATAW {};
    data.dwFileAttributes = attributesOf(info);
    data.ftCreationTime = creationTimeOf(dirFd, hostName, info);
    data.ftLastAccessTime = fileTimeOf(info.st_atim);
    data.ftLastWriteTime = fileTimeOf(info.st_mtim);
    // Folders report size 0 whatever the host gives for them. The size is split into two 32-bit
    // halves: 5 GiB (0x140000000) gives high 1 and low 0x40000000.
    uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    data.dwOID = static_cast<DWORD>(info.st_ino); // the host's object number stands in for CE's
    std::copy(name.begin(), name.end(), data.cFileName);
    data.cFileName[name.size()] = 0;
    return true;
}

// The entry's facts; links are followed only while they stay inside fs/.
bool statEntry(const std::filesystem::path& folder, const char* hostName, struct stat& info)
{
    // The first look does not follow links, so that a link can be recognised and checked before
    // its target is consulted.
    int flags = AT_SYMLINK_NOFOLLOW;
    if (fstatat(AT_FDCWD, (folder / hostName).c_str(), &info, flags) != 0)
        return false;
    if (!S_ISLNK(info.st_mode))
        return true;
    // The second stat follows the link and overwrites info, so an accepted link is reported with
    // its target's size, times and attributes. A dangling link fails here and is not listed.
    return linkStaysInside(folder / hostName) && stat((folder / hostName).c_str(), &info) == 0;
}

// Search failures are reported as INVALID_HANDLE_VALUE, not as a null handle.
HANDLE failWith(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

} // namespace

// FindFirstFileW: wildcards in the last component only (ERROR_INVALID_NAME elsewhere); a
// name without wildcards finds that one entry, matched case-insensitively and reported
// with its stored spelling. "." and ".." are never reported. A missing folder gives
// ERROR_PATH_NOT_FOUND, no match ERROR_FILE_NOT_FOUND. Entries come in name order.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData)
{
    if (wince::fault::shouldFail("FindFirstFileW"))
        return INVALID_HANDLE_VALUE;
    if (!lpFileName || !lpFindFileData)
        return failWith(ERROR_INVALID_PARAMETER);
    std::u16string_view pattern(lpFileName);
    size_t split = pattern.find_last_of(u"\\/");
    std::u16string_view last = split == std::u16string_view::npos ? pattern : pattern.substr(split + 1);
    // The folder part keeps its trailing separator: "\Windows\*.exe" splits into "\Windows\" and
    // "*.exe". A pattern without any separator searches the root.
    std::u16string_view folderPart = split == std::u16string_view::npos ? std::u16string_view(u"\\") : pattern.substr(0, split + 1);

    DWORD error = ERROR_SUCCESS;
    std::vector<WIN32_FIND_DATAW> entries;
    if (!hasWildcard(last)) {
        CePath parsed;
        if (!parseCePath(pattern, parsed, &error))
            return failWith(error);
        auto mapped = resolveCePath(parsed, &error);
        if (!mapped)
            return failWith(error);
        struct stat info;
        // An empty last component means that the pattern ended in a separator; neither that nor
        // the root itself names an entry that can be found.
        if (last.empty() || parsed.isRoot() || !mapped->exists || stat(mapped->host.c_str(), &info) != 0)
            return failWith(ERROR_FILE_NOT_FOUND);
        WIN32_FIND_DATAW data;
        if (fill(data, ceNameOf(mapped->host.filename().native()), info, AT_FDCWD, mapped->host.c_str()))
            entries.push_back(data);
    } else {
        // The wildcards are let through explicitly, and the other characters of the last component
        // must be allowed in a name. This runs before the folder is looked up, so a bad pattern is
        // reported even when the folder is missing.
        for (char16_t c : last)
            if (c != u'*' && c != u'?' && isForbiddenNameChar(c))
                return failWith(ERROR_INVALID_NAME);
        CePath parsed;
        if (!parseCePath(folderPart, parsed, &error))
            return failWith(error);
        auto mapped = resolveCePath(parsed, &error);
        if (!mapped)
            return failWith(error);
        DIR* dir = mapped->exists ? opendir(mapped->host.c_str()) : nullptr;
        if (!dir)
            return failWith(ERROR_PATH_NOT_FOUND);
        while (dirent* entry = readdir(dir)) {
            std::string_view hostName(entry->d_name);
            if (hostName == "." || hostName == "..")
                continue;
            std::u16string name = ceNameOf(hostName);
            struct stat info;
            WIN32_FIND_DATAW data;
            // The name is tested first, which spares a stat for each entry that doesn't match. An
            // entry that vanishes between readdir and stat is just left out and doesn't end the
            // search.
            if (matches(last, name) && statEntry(mapped->host, entry->d_name, info)
                && fill(data, name, info, AT_FDCWD, (mapped->host / entry->d_name).c_str()))
                entries.push_back(data);
        }
        closedir(dir);
        // readdir gives no particular order. The comparison is by UTF-16 code unit and not
        // case-folded, so "Zoo" comes before "apple".
        std::sort(entries.begin(), entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
            return std::u16string_view(a.cFileName) < std::u16string_view(b.cFileName);
        });
    }
    if (entries.empty())
        return failWith(ERROR_FILE_NOT_FOUND);
    auto search = std::make_shared<FindObject>(std::move(entries));
    // The list is not empty here, so this call succeeds and leaves the position at the second
    // entry for FindNextFileW. It must come before the insert, which moves the pointer away.
    search->next(lpFindFileData);
    HANDLE handle = HandleTable::insert(std::move(search));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// FindNextFileW: FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData)
{
    auto search = HandleTable::lookupAs<FindObject>(hFindFile);
    if (!search)
        return FALSE;
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!search->next(lpFindFileData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

// FindClose: only search handles (ERROR_INVALID_HANDLE for others and stale ones).
BOOL FindClose(HANDLE hFindFile)
{
    // The typed lookup comes first because HandleTable::close is given just the handle; without
    // it, a handle of another kind would be closed here.
    if (!HandleTable::lookupAs<FindObject>(hFindFile))
        return FALSE;
    return HandleTable::close(hFindFile) ? TRUE : FALSE;
}
