// The file-transfer page's name and path rules.
#include "TransferNames.h"

#include <algorithm>
#include <string>

bool IsPlainEntryName(const std::u16string& name)
{
    return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/") == std::u16string::npos;
}

std::optional<std::u16string> JoinLocalPath(const std::u16string& folder, const std::u16string& name)
{
    bool separated = !folder.empty() && folder.back() == u'\\';
    size_t length = folder.size() + (separated ? 0 : 1) + name.size();
    if (length > kMaxLocalPath)
        return std::nullopt;
    std::u16string path = folder;
    if (!separated)
        path += u'\\';
    return path + name;
}

std::u16string ParentLocalFolder(std::u16string path)
{
    if (!path.empty() && path.back() == u'\\')
        path.pop_back();
    // From the last character down to the second one; the first is the root's backslash.
    for (size_t at = path.size(); at-- > 1;) {
        if (path[at] == u'\\') {
            path.resize(at);
            break;
        }
    }
    return path;
}

std::u16string FreeNewFolderName(const std::vector<std::u16string>& lines)
{
    auto taken = [&lines](const std::u16string& name) { return std::find(lines.begin(), lines.end(), name) != lines.end(); };
    std::u16string name = u"New Folder";
    // Among n + 1 numbers at least one is free, so the search ends.
    for (size_t n = 1; taken(name) && n <= lines.size() + 1; ++n) {
        std::string number = std::to_string(n);
        name = u"New Folder (" + std::u16string(number.begin(), number.end()) + u")";
    }
    return name;
}
