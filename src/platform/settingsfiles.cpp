// Settings files: the plain-text search of paths.xml and the places of debug.ini.
#include "settingsfiles.h"

#include "inifile.h"
#include "plat_file.h"
#include "plat_stream.h"
#include "platform.h"
#include "registry.h"

#include <cstring>

namespace {

// First occurrence of marker in [begin, end), or null.
const char* findIn(const char* begin, const char* end, const char* marker)
{
    const size_t length = std::strlen(marker);
    // The bound keeps memcmp() inside the range, so the text needs no terminator; a range shorter
    // than the marker gives null at once.
    for (const char* p = begin; p + length <= end; ++p) {
        if (std::memcmp(p, marker, length) == 0)
            return p;
    }
    return nullptr;
}

// The text between a start marker and its end marker (or `end`) inside [begin, end).
bool findElement(const char* begin, const char* end, const char* startMarker, const char* endMarker,
    const char** textBegin, const char** textEnd)
{
    const char* start = findIn(begin, end, startMarker);
    if (!start)
        return false;
    *textBegin = start + std::strlen(startMarker);
    // Searched from behind the start marker. Without an end marker the element runs up to the end
    // of the range, which for a group is its own end, so it cannot reach into the next group.
    const char* stop = findIn(*textBegin, end, endMarker);
    *textEnd = stop ? stop : end;
    return true;
}

// Searches the text of paths.xml for the group; out receives its base path.
BOOL searchGroup(const char* text, const char* textEnd, char* out, const char* group, const char* groupStart,
    const char* groupEnd, const char* nameStart, const char* nameEnd, const char* baseStart, const char* baseEnd)
{
    const size_t groupLength = std::strlen(group);
    const char* cursor = text;
    for (;;) {
        // Each round handles one group: it finds the group's range, compares its name and, on a
        // mismatch, goes on behind its end marker. The first group with the right name decides the
        // result.
        const char* marker = findIn(cursor, textEnd, groupStart);
        if (!marker)
            return FALSE;
        const char* body = marker + std::strlen(groupStart);
        const char* close = findIn(body, textEnd, groupEnd);
        const char* bodyEnd = close ? close : textEnd;

        const char* name = nullptr;
        const char* nameStop = nullptr;
        const bool named = findElement(body, bodyEnd, nameStart, nameEnd, &name, &nameStop);
        const size_t nameLength = named ? static_cast<size_t>(nameStop - name) : 0;
        // The match is exact: case counts and blanks around the name are not trimmed. An empty
        // group name matches nothing. The lengths are compared first so that memcmp() stays within
        // both texts.
        if (nameLength > 0 && nameLength == groupLength && std::memcmp(name, group, groupLength) == 0) {
            const char* base = nullptr;
            const char* baseStop = nullptr;
            // out is untouched until the group matches; from here on it is a valid string even
            // when the group has no base path, and the answer is still TRUE.
            out[0] = '\0';
            if (findElement(body, bodyEnd, baseStart, baseEnd, &base, &baseStop)) {
                size_t length = static_cast<size_t>(baseStop - base);
                // Leaves one byte of the MAX_PATH for the terminator; a longer base path is cut to
                // 259 bytes.
                if (length > MAX_PATH - 1)
                    length = MAX_PATH - 1;
                std::memcpy(out, base, length);
                out[length] = '\0';
            }
            return TRUE;
        }
        // A group without an end marker has already taken in the rest of the text, so nothing is
        // left to search.
        if (!close)
            return FALSE;
        cursor = close + std::strlen(groupEnd);
    }
}

// debug.ini in the program's own folder, worked out at the first call.
WCHAR s_programDebugIni[MAX_PATH];
bool s_programDebugIniKnown = false;

const WCHAR* programDebugIni()
{
    if (!s_programDebugIniKnown) {
        // Zeroed so that the scan below finds a terminator even if the module name cannot be had;
        // the result is then "\debug.ini".
        WCHAR folder[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, folder, MAX_PATH);
        WCHAR* lastSlash = nullptr;
        for (WCHAR* c = folder; *c; ++c) {
            if (*c == u'\\')
                lastSlash = c;
        }
        // "\My Flash Disk\app.exe" is cut to "\My Flash Disk" and gives "\My Flash
        // Disk\debug.ini". For a program in the root folder the cut leaves an empty folder, and
        // the result equals the root candidate of OpenDebugIniFile().
        if (lastSlash)
            *lastSlash = 0;
        os_swprintf(s_programDebugIni, MAX_PATH, u"%s%s%s", folder, u"\\", u"debug.ini");
        s_programDebugIniKnown = true;
    }
    return s_programDebugIni;
}

} // namespace

BOOL init_readSettingFromPathsFile(char* out, const WCHAR* internalPath, const char* group, const char* groupStart,
    const char* groupEnd, const char* nameStart, const char* nameEnd, const char* baseStart, const char* baseEnd)
{
    WCHAR volume[MAX_PATH];
    if (internalPath && internalPath[0])
        os_wcsncpy(volume, internalPath, MAX_PATH);
    else
        wincereg_getInternalPath(volume);
    WCHAR path[MAX_PATH];
    os_swprintf(path, MAX_PATH, u"%ls%ls%ls", volume, u"\\", u"paths.xml");

    tamrix::COSFile file;
    if (!file.os_wfopen(path, u"r")) {
        PLAT_LOG(LEVEL_ERROR, u"init_readSettingFromPathsFile(): Can't find file %ls\n", path);
        return FALSE;
    }
    const DWORD size = file.getSize();
    // Also keeps size + 1 from wrapping.
    if (size > PATHS_FILE_MAX_SIZE) {
        PLAT_LOG(LEVEL_ERROR, u"init_readSettingFromPathsFile(): %ls is too large (%u bytes)\n", path, size);
        return FALSE;
    }
    // LocalAlloc, not os_malloc: this runs inside the allocator's bootstrap.
    char* text = static_cast<char*>(LocalAlloc(LMEM_FIXED, size + 1));
    if (!text)
        return FALSE;
    // The read may deliver fewer bytes than the size, so from here on only `read` marks the end of
    // the text. An empty file skips the search and gives FALSE.
    const DWORD read = size > 0 ? file.Read(text, size) : 0;
    file.close();
    BOOL found = FALSE;
    if (read > 0) {
        // The one byte allocated beyond the size is for this terminator.
        text[read] = '\0';
        found = searchGroup(text, text + read, out, group, groupStart, groupEnd, nameStart, nameEnd, baseStart, baseEnd);
    }
    // searchGroup() has copied the base path into out, so nothing refers to the text any more.
    LocalFree(text);
    return found;
}

BOOL OpenDebugIniFile(tamrix::CIniFile* ini)
{
    if (!ini) {
        PLAT_LOG(LEVEL_ERROR, u"OpenDebugIniFile(): p_pIniFile == NULL\n");
        return FALSE;
    }
    const WCHAR* const candidates[] = {
        u"\\Storage Card\\debug.ini",
        programDebugIni(),
        u"\\debug.ini",
        u"\\My Flash Disk\\debug.ini",
    };
    // The order is the priority: the first file that opens is used alone, and the later ones are
    // not merged into it. The caller closes it.
    for (const WCHAR* candidate : candidates) {
        if (ini->open(candidate, tamrix::CIniFile::MODE_READ))
            return TRUE;
    }
    return FALSE;
}
