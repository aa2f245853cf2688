// Fuzzes the Bluetooth simulator's world file reader. Whatever the text, reading ends,
// every skipped line is named, and the world it builds keeps the limits the library
// relies on: one entry per device address, delays and levels in range, remote folders
// in name order without two entries of one name, nested no deeper than the limit.
#include <world.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void checkFolder(const kavren::RemoteEntry& folder, size_t depth)
{
    check(folder.folder && depth <= kavren::kMaxFolderDepth);
    for (size_t i = 0; i < folder.children.size(); ++i) {
        const auto& entry = folder.children[i];
        check(!entry.name.empty() && entry.name != u"." && entry.name != u"..");
        check(entry.name.find_first_of(u"\\/") == std::u16string::npos);
        if (i > 0)
            check(!kavren::sameName(folder.children[i - 1].name, entry.name));
        if (entry.folder)
            checkFolder(entry, depth + 1);
        else
            check(entry.children.empty() && entry.content.size() <= 16 * 1024 * 1024);
    }
    check(std::is_sorted(folder.children.begin(), folder.children.end(), [](const auto& a, const auto& b) {
        auto upper = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
            [&](char16_t x, char16_t y) { return upper(x) < upper(y); });
    }));
}

// Each generated remote file may be 16 MiB by design; a few of them are enough.
bool tooManyFiles(const std::string& text)
{
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t count = 0;
    for (size_t at = folded.find("file"); at != std::string::npos; at = folded.find("file", at + 1))
        ++count;
    return count > 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (tooManyFiles(text))
        return 0;
    const kavren::WorldLoad load = kavren::parseWorld(text);
    check(load.found);
    for (const auto& problem : load.problems)
        check(problem.rfind("line ", 0) == 0);

    const kavren::World& world = load.world;
    for (size_t i = 0; i < world.devices.size(); ++i) {
        const auto& device = world.devices[i];
        for (size_t j = 0; j < i; ++j)
            check(world.devices[j].address != device.address);
        check(device.volume >= 0 && device.volume <= 15);
        checkFolder(device.files, 0);
    }
    const kavren::Timing& t = world.timing;
    for (int delay : { t.discoveryMs, t.connectMs, t.pairMs, t.pimMs, t.answerMs, t.chunkMs })
        check(delay >= 0 && delay <= 600000);
    check(t.chunkBytes >= 1 && t.chunkBytes <= 600000);
    check(world.adapter.serialPort >= 0 && world.adapter.serialPort <= 0xFFFF);
    return 0;
}
