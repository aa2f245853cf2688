// How the platform finds its settings files: paths.xml searched as plain text (it is
// read before the XML classes may allocate), and debug.ini in its four places.
#pragma once

#include <windows.h>

namespace tamrix {
class CIniFile;
}

// The markers every caller passes to the text search of paths.xml.
inline constexpr const char* PATHS_FILEGROUP = "<filegroup>";
inline constexpr const char* PATHS_FILEGROUP_END = "</filegroup>";
inline constexpr const char* PATHS_NAME = "<name>";
inline constexpr const char* PATHS_NAME_END = "</name>";
inline constexpr const char* PATHS_BASEPATH = "<basepath>";
inline constexpr const char* PATHS_BASEPATH_END = "</basepath>";

// paths.xml files larger than this are refused by the text search.
inline constexpr DWORD PATHS_FILE_MAX_SIZE = 0x100000;

// The base path of file group `group` in paths.xml of the internal volume (internalPath,
// or the registry's when null or empty) into out (MAX_PATH bytes, narrow). TRUE when
// the group was found; its base path may be empty. Memory comes from LocalAlloc.
BOOL init_readSettingFromPathsFile(char* out, const WCHAR* internalPath, const char* group, const char* groupStart,
    const char* groupEnd, const char* nameStart, const char* nameEnd, const char* baseStart, const char* baseEnd);

// Opens the first debug.ini found: on the storage card, in the program's folder, in the
// root folder, on the internal flash. TRUE when one was opened into ini.
BOOL OpenDebugIniFile(tamrix::CIniFile* ini);
