// Names and local paths of the file-transfer page: which entry names may be transferred,
// local paths that never outgrow a path buffer, the folder above a local folder and the
// next free name for a new remote folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The longest local path in UTF-16 units; a path buffer holds it and a terminator.
constexpr size_t kMaxLocalPath = 259;

// One path component: not empty, no backslash or slash, not "." or "..". A name from the
// remote device that is not one could select a local file outside the folder.
bool IsPlainEntryName(const std::u16string& name);

// `folder`, a backslash unless it ends in one (an empty folder does not), then `name`;
// nothing when the result would be longer than kMaxLocalPath.
std::optional<std::u16string> JoinLocalPath(const std::u16string& folder, const std::u16string& name);

// The folder above `path`: without a trailing backslash, the path ends before its last
// backslash, unless that backslash is the first character ("\A\B\" gives "\A", "\A\"
// gives "\A", "" stays "").
std::u16string ParentLocalFolder(std::u16string path);

// "New Folder" when no line is that, else "New Folder (n)" with the smallest n that no
// line holds.
std::u16string FreeNewFolderName(const std::vector<std::u16string>& lines);
