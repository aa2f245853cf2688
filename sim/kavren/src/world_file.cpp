// The world file: sections of "key = value" lines; WORLD.md is its reference.
#include "world.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include <wince/device_file.h>

namespace kavren {

const std::vector<ServiceKind>& serviceKinds()
{
    static const std::vector<ServiceKind> kinds = {
        { "hf", ServiceHandsFree, 0x111F, u"Hands-Free Audio Gateway" },
        { "a2dp", ServiceAudio, KAVREN_CLS_AUDIO_SOURCE, u"Audio Source" },
        { "avrcp", ServiceRemoteControl, KAVREN_CLS_AVRCP_TG, u"A/V Remote Control Target" },
        { "dun", ServiceDialUp, 0x1103, u"Dial-up Networking" },
        { "ftp", ServiceFileTransfer, 0x1106, u"OBEX File Transfer" },
        { "spp", ServiceSerialPort, 0x1101, u"Serial Port" },
        { "opp", ServiceObjectPush, 0x1105, u"OBEX Object Push" },
        { "pbap", ServicePhoneBook, 0x112F, u"Phonebook Access Server" },
    };
    return kinds;
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

namespace {
char16_t upper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

bool nameBefore(std::u16string_view a, std::u16string_view b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) { return upper(x) < upper(y); });
}
} // namespace

RemoteEntry* RemoteEntry::child(std::u16string_view wanted)
{
    for (auto& entry : children)
        if (sameName(entry.name, wanted))
            return &entry;
    return nullptr;
}

RemoteEntry& RemoteEntry::add(RemoteEntry entry)
{
    auto at = std::find_if(children.begin(), children.end(),
        [&](const RemoteEntry& e) { return !nameBefore(e.name, entry.name); });
    return *children.insert(at, std::move(entry));
}

bool RemoteEntry::remove(std::u16string_view wanted)
{
    auto at = std::find_if(
        children.begin(), children.end(), [&](const RemoteEntry& e) { return sameName(e.name, wanted); });
    if (at == children.end())
        return false;
    children.erase(at);
    return true;
}

unsigned long long RemoteEntry::totalSize() const
{
    unsigned long long size = content.size();
    for (const auto& entry : children)
        size += entry.totalSize();
    return size;
}

RemoteDevice* World::find(const Address& address)
{
    for (auto& device : devices)
        if (device.address == address)
            return &device;
    return nullptr;
}

namespace {

std::vector<std::string> splitFields(const std::string& value)
{
    std::vector<std::string> fields;
    std::string field;
    std::stringstream in(value);
    while (std::getline(in, field, '|'))
        fields.push_back(trim(field));
    if (!value.empty() && value.back() == '|')
        fields.push_back({});
    return fields;
}

std::optional<bool> yesNo(const std::string& value)
{
    std::string v = lower(value);
    if (v == "yes" || v == "true" || v == "on" || v == "1")
        return true;
    if (v == "no" || v == "false" || v == "off" || v == "0")
        return false;
    return std::nullopt;
}

// Splits a CE-style remote path ("\Pictures\a.jpg") into its components. A path deeper
// than the world takes is cut one component beyond a file in the deepest folder: enough to
// refuse it without reading a million levels.
std::vector<std::u16string> components(const std::string& path)
{
    constexpr size_t enough = kMaxFolderDepth + 2;
    std::vector<std::u16string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(wince::fromUtf8(part));
            if (parts.size() == enough)
                return parts;
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(wince::fromUtf8(part));
    return parts;
}

// Puts every folder of a tree in name order, without recursing once per level.
void sortFolders(RemoteEntry& root)
{
    std::vector<RemoteEntry*> pending { &root };
    while (!pending.empty()) {
        RemoteEntry* folder = pending.back();
        pending.pop_back();
        std::sort(folder->children.begin(), folder->children.end(),
            [](const RemoteEntry& a, const RemoteEntry& b) { return nameBefore(a.name, b.name); });
        for (auto& entry : folder->children)
            if (entry.folder)
                pending.push_back(&entry);
    }
}

// Content of a generated file: its name repeated, so that a download can be checked.
std::string generatedContent(const std::u16string& name, size_t size)
{
    std::string pattern = wince::toUtf8(name) + "\n";
    std::string content;
    content.reserve(size);
    while (content.size() < size)
        content += pattern[content.size() % pattern.size()];
    return content;
}

class Parser {
public:
    WorldLoad run(const std::string& text)
    {
        std::stringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            ++m_line;
            const wince::text::IniLine line = wince::text::readIniLine(raw);
            using Kind = wince::text::IniLine::Kind;
            if (line.kind == Kind::Blank)
                continue;
            if (line.kind == Kind::Section) {
                section(line.name);
            } else if (line.text.front() == '[') {
                // Every line that opens a bracket is meant as a section header.
                problem("unclosed section header");
                m_section = Section::Skip;
            } else if (line.kind == Kind::Other) {
                problem("no '=' in the line");
            } else {
                entry(lower(line.name), line.value);
            }
        }
        // Entries were added in the order listed; each folder is sorted once, here.
        for (auto& device : m_result.world.devices)
            sortFolders(device.files);
        return std::move(m_result);
    }

private:
    void problem(const std::string& what) { m_result.problems.push_back("line " + std::to_string(m_line) + ": " + what); }

    // A section header's name ("device 06:05:04:03:02:01").
    void section(const std::string& inner)
    {
        std::string word = lower(inner.substr(0, inner.find(' ')));
        m_device = nullptr;
        m_entries.clear();
        if (word == "adapter") {
            m_section = Section::Adapter;
        } else if (word == "timing") {
            m_section = Section::Timing;
        } else if (word == "library") {
            m_section = Section::Library;
        } else if (word == "device") {
            auto address = Address::parse(trim(inner.substr(word.size())));
            if (!address) {
                problem("a device section needs an address like 06:05:04:03:02:01");
                m_section = Section::Skip;
                return;
            }
            if (m_result.world.find(*address)) {
                problem("device " + address->text() + " is listed twice");
                m_section = Section::Skip;
                return;
            }
            m_result.world.devices.push_back(RemoteDevice {});
            m_device = &m_result.world.devices.back();
            m_device->address = *address;
            m_section = Section::Device;
        } else {
            problem("unknown section [" + inner + "]");
            m_section = Section::Skip;
        }
    }

    void entry(const std::string& key, const std::string& value)
    {
        switch (m_section) {
        case Section::Adapter:
            return adapterEntry(key, value);
        case Section::Timing:
            return timingEntry(key, value);
        case Section::Library:
            return libraryEntry(key, value);
        case Section::Device:
            return deviceEntry(key, value);
        case Section::None:
            return problem("a value outside any section");
        case Section::Skip:
            return;
        }
    }

    void adapterEntry(const std::string& key, const std::string& value)
    {
        Adapter& adapter = m_result.world.adapter;
        if (key == "name") {
            adapter.name = wince::fromUtf8(value);
        } else if (key == "address") {
            if (auto address = Address::parse(value))
                adapter.address = *address;
            else
                problem("bad address");
        } else if (key == "pin") {
            adapter.pin = value;
        } else if (key == "version") {
            adapter.version = wince::fromUtf8(value);
        } else if (key == "download_path") {
            adapter.downloadPath = wince::fromUtf8(value);
        } else if (key == "spp_port") {
            auto port = parseNumber(value);
            if (port && *port >= 0 && *port <= 0xFFFF)
                adapter.serialPort = static_cast<int>(*port);
            else
                problem("spp_port must be 0..65535");
        } else {
            problem("unknown adapter key " + key);
        }
    }

    void timingEntry(const std::string& key, const std::string& value)
    {
        Timing& t = m_result.world.timing;
        std::map<std::string, int*> keys = { { "discovery_ms", &t.discoveryMs }, { "connect_ms", &t.connectMs },
            { "pair_ms", &t.pairMs }, { "pim_ms", &t.pimMs }, { "answer_ms", &t.answerMs },
            { "transfer_chunk_ms", &t.chunkMs }, { "transfer_chunk_bytes", &t.chunkBytes } };
        auto it = keys.find(key);
        auto number = parseNumber(value);
        if (it == keys.end())
            return problem("unknown timing key " + key);
        if (!number || *number < 0 || *number > 600000)
            return problem(key + " must be 0..600000");
        *it->second = static_cast<int>(*number);
        if (t.chunkBytes == 0)
            t.chunkBytes = 1;
    }

    void libraryEntry(const std::string& key, const std::string& value)
    {
        LibrarySettings& library = m_result.world.library;
        if (key == "mode") {
            if (lower(value) == "world" || lower(value) == "scripted")
                library.scripted = lower(value) == "scripted";
            else
                problem("mode is world or scripted");
        } else if (key == "hidden") {
            std::stringstream names(value);
            std::string name;
            while (std::getline(names, name, ','))
                if (!trim(name).empty())
                    library.hidden.insert(trim(name));
        } else if (key == "hf_param") {
            if (lower(value) == "keep" || lower(value) == "die")
                library.hfParameterDies = lower(value) == "die";
            else
                problem("hf_param is keep or die");
        } else {
            problem("unknown library key " + key);
        }
    }

    void deviceEntry(const std::string& key, const std::string& value)
    {
        RemoteDevice& d = *m_device;
        auto fields = splitFields(value);
        auto flag = [&](bool& target) {
            if (auto v = yesNo(value))
                target = *v;
            else
                problem(key + " is yes or no");
        };
        auto level = [&](BYTE& target) {
            auto v = parseNumber(value);
            if (v && *v >= 0 && *v <= 255)
                target = static_cast<BYTE>(*v);
            else
                problem(key + " must be 0..255");
        };
        if (key == "name") {
            d.name = wince::fromUtf8(value);
        } else if (key == "services") {
            std::stringstream list(value);
            std::string word;
            while (std::getline(list, word, ',')) {
                word = lower(trim(word));
                if (word.empty())
                    continue;
                auto kind = std::find_if(serviceKinds().begin(), serviceKinds().end(),
                    [&](const ServiceKind& k) { return word == k.keyword; });
                if (kind == serviceKinds().end())
                    problem("unknown service " + word);
                else
                    d.services |= kind->bit;
            }
        } else if (key == "paired") {
            flag(d.paired);
        } else if (key == "visible") {
            flag(d.visible);
        } else if (key == "pairing") {
            if (lower(value) == "accept" || lower(value) == "reject")
                d.acceptsPairing = lower(value) == "accept";
            else
                problem("pairing is accept or reject");
        } else if (key == "signal") {
            level(d.signal);
        } else if (key == "battery") {
            level(d.battery);
        } else if (key == "network") {
            flag(d.network);
        } else if (key == "roaming") {
            flag(d.roaming);
        } else if (key == "dial") {
            if (lower(value) == "answer" || lower(value) == "busy")
                d.answersCalls = lower(value) == "answer";
            else
                problem("dial is answer or busy");
        } else if (key == "pim") {
            std::string v = lower(value);
            if (v == "ok")
                d.pimOutcome = KAVREN_PIM_CONTACTS_READY;
            else if (v == "fail")
                d.pimOutcome = KAVREN_PIM_FAIL;
            else if (v == "needpatch")
                d.pimOutcome = KAVREN_PIM_NEEDPATCH;
            else
                problem("pim is ok, fail or needpatch");
        } else if (key == "volume") {
            auto v = parseNumber(value);
            if (v && *v >= 0 && *v <= 15)
                d.volume = static_cast<int>(*v);
            else
                problem("volume must be 0..15");
        } else if (key == "contact") {
            fields.resize(4);
            d.contacts.push_back({ wince::fromUtf8(fields[0]), wince::fromUtf8(fields[1]), wince::fromUtf8(fields[2]), wince::fromUtf8(fields[3]) });
        } else if (key == "calllog") {
            callLog(d, fields);
        } else if (key == "phonebook") {
            fields.resize(2);
            d.phoneBooks.push_back({ wince::fromUtf8(fields[0]), wince::fromUtf8(fields[1]) });
        } else if (key == "opp_contact") {
            if (fields.size() > KAVREN_OPP_FIELDS)
                return problem("an object-push contact has at most 11 fields");
            std::array<std::u16string, KAVREN_OPP_FIELDS> contact;
            for (size_t i = 0; i < fields.size(); ++i)
                contact[i] = wince::fromUtf8(fields[i]);
            d.oppContacts.push_back(contact);
        } else if (key == "dun_country") {
            auto id = fields.size() == 2 ? parseNumber(fields[0]) : std::nullopt;
            if (!id)
                return problem("dun_country = id | name");
            d.dunCountries.push_back({ static_cast<DWORD>(*id), wince::fromUtf8(fields[1]) });
        } else if (key == "dun_provider") {
            auto country = fields.size() == 3 ? parseNumber(fields[0]) : std::nullopt;
            auto id = fields.size() == 3 ? parseNumber(fields[1]) : std::nullopt;
            if (!country || !id)
                return problem("dun_provider = country id | provider id | name");
            d.dunProviders.push_back({ static_cast<DWORD>(*country), static_cast<DWORD>(*id), wince::fromUtf8(fields[2]) });
        } else if (key == "dun_params") {
            auto id = fields.size() == 6 ? parseNumber(fields[0]) : std::nullopt;
            if (!id)
                return problem("dun_params = provider id | number | user | password | reserved | init command");
            DunSettings settings;
            settings.provider = static_cast<DWORD>(*id);
            for (size_t i = 0; i < 5; ++i)
                settings.texts[i] = wince::fromUtf8(fields[i + 1]);
            d.dunSettings.push_back(settings);
        } else if (key == "folder") {
            auto parts = components(value);
            if (parts.size() > kMaxFolderDepth)
                return problem(tooDeep());
            std::u16string path;
            if (!folderFor(parts, parts.size(), path))
                problem("bad folder path");
        } else if (key == "file") {
            remoteFile(fields);
        } else {
            problem("unknown device key " + key);
        }
    }

    void callLog(RemoteDevice& d, std::vector<std::string> fields)
    {
        fields.resize(4);
        static const std::map<std::string, int> kinds = { { "incoming", KAVREN_CALLLOG_INCOMING },
            { "outgoing", KAVREN_CALLLOG_OUTGOING }, { "missed", KAVREN_CALLLOG_MISSED } };
        auto kind = kinds.find(lower(fields[0]));
        if (kind == kinds.end())
            return problem("calllog = incoming|outgoing|missed | name | number | time");
        d.callLogs.push_back({ kind->second, wince::fromUtf8(fields[1]), wince::fromUtf8(fields[2]), wince::fromUtf8(fields[3]) });
    }

    void remoteFile(const std::vector<std::string>& fields)
    {
        if (fields.size() != 2)
            return problem("file = path | size  or  file = path | text:content");
        auto parts = components(fields[0]);
        if (parts.empty())
            return problem("a file needs a name");
        if (parts.size() - 1 > kMaxFolderDepth)
            return problem(tooDeep());
        std::u16string path;
        RemoteEntry* folder = folderFor(parts, parts.size() - 1, path);
        if (!folder || parts.back() == u"." || parts.back() == u"..")
            return problem("bad file path");
        RemoteEntry file { parts.back(), false, {}, {} };
        if (fields[1].rfind("text:", 0) == 0) {
            file.content = fields[1].substr(5);
        } else {
            auto size = parseNumber(fields[1]);
            if (!size || *size < 0 || *size > 16 * 1024 * 1024)
                return problem("a file size is 0..16777216 bytes");
            file.content = generatedContent(file.name, static_cast<size_t>(*size));
        }
        if (RemoteEntry* existing = entryIn(*folder, path, file.name))
            *existing = std::move(file);
        else
            append(*folder, path, std::move(file));
    }

    static std::string tooDeep() { return "folders nest at most " + std::to_string(kMaxFolderDepth) + " levels"; }

    // Creates the folders of `parts` below the device's root and returns the innermost;
    // `path` becomes its key in m_entries.
    RemoteEntry* folderFor(const std::vector<std::u16string>& parts, size_t count, std::u16string& path)
    {
        RemoteEntry* at = &m_device->files;
        for (size_t i = 0; i < count; ++i) {
            if (parts[i] == u"." || parts[i] == u"..")
                return nullptr;
            RemoteEntry* next = entryIn(*at, path, parts[i]);
            if (!next)
                next = &append(*at, path, RemoteEntry { parts[i], true, {}, {} });
            if (!next->folder)
                return nullptr;
            at = next;
        }
        return at;
    }

    // The entry `name` of `folder`, whose key is `path`; `path` becomes the entry's key.
    RemoteEntry* entryIn(RemoteEntry& folder, std::u16string& path, std::u16string_view name)
    {
        path += u'\\';
        for (char16_t c : name)
            path += upper(c);
        auto found = m_entries.find(path);
        return found == m_entries.end() ? nullptr : &folder.children[found->second];
    }

    RemoteEntry& append(RemoteEntry& folder, const std::u16string& path, RemoteEntry entry)
    {
        m_entries.emplace(path, folder.children.size());
        folder.children.push_back(std::move(entry));
        return folder.children.back();
    }

    enum class Section { None, Adapter, Timing, Library, Device, Skip };
    Section m_section = Section::None;
    RemoteDevice* m_device = nullptr;
    // The current device's entries by their key, the path in capitals (\PICTURES\A.JPG),
    // each at its index in its folder: no folder is scanned once per file.
    // A folder that a file replaced keeps its entries' keys, but is never walked again.
    std::unordered_map<std::u16string, size_t> m_entries;
    int m_line = 0;
    WorldLoad m_result;
};

} // namespace

WorldLoad parseWorld(const std::string& text)
{
    return Parser().run(text);
}

WorldLoad loadWorld(const std::string& hostPath)
{
    wince::root::DeviceFileText file = wince::root::readDeviceFile(hostPath);
    if (file.state != wince::root::FileState::Ready) {
        WorldLoad empty;
        empty.found = false;
        empty.unreadable = file.problem;
        return empty;
    }
    return parseWorld(file.text);
}

} // namespace kavren
