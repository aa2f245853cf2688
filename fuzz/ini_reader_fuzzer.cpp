// Fuzzes the INI reader: the section and key scans of tamrix::CIniFile and the walk of
// tamrix::CIniFileEnumerate over a file of arbitrary bytes. Every scan must end, every
// value must be terminated within the size given, and what the walk hands over must fit
// its buffers. The first byte chooses the size of the value buffer.
#include "fuzz_device_root.h"

#include <inifile.h>
#include <inifileenumerate.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const WCHAR* const kInput = u"\\fuzz.ini";

void check(bool condition)
{
    if (!condition)
        abort();
}

BOOL keyHandler(tamrix::CIniFileEnumerate*, const char* section, const char* key, const char* value)
{
    check(std::strlen(section) <= static_cast<size_t>(tamrix::CIniFileEnumerate::MAX_SECTION));
    check(std::strlen(key) <= static_cast<size_t>(tamrix::CIniFileEnumerate::MAX_KEY));
    check(std::strlen(value) <= static_cast<size_t>(tamrix::CIniFileEnumerate::WINDOW));
    return TRUE;
}

BOOL sectionHandler(tamrix::CIniFileEnumerate* enumerator, const char* section)
{
    check(std::strlen(section) <= static_cast<size_t>(tamrix::CIniFileEnumerate::MAX_SECTION));
    // Every other section is passed over without its keys, as the device settings do.
    if (section[0] % 2 == 0)
        enumerator->enumerateKeys(section, keyHandler);
    return TRUE;
}

// A name taken from the input itself, so that the scans also meet headers that match.
std::string nameFrom(const uint8_t* data, size_t size)
{
    std::string name;
    for (size_t i = 1; i < size && name.size() < 12; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '[' || c == ']' || c == '\n' || c == '\r' || c == '\0' || c == '=')
            break;
        name += c;
    }
    return name.empty() ? "S" : name;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_device::root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string host = fuzz_device::root() + "/fs/fuzz.ini";
    std::ofstream(host, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const int valueSize = size > 0 ? 1 + data[0] % 64 : 16;
    const std::string found = nameFrom(data, size);

    tamrix::CIniFile ini;
    if (ini.open(kInput, tamrix::CIniFile::MODE_READ)) {
        const char* const sections[] = { "Default", "Quenta_CE", "Device", found.c_str() };
        const char* const keys[] = { "BigMallocBound", "InternalPath", "a", found.c_str() };
        for (const char* section : sections) {
            for (const char* key : keys) {
                char value[80];
                std::memset(value, '#', sizeof(value));
                ini.getString(section, key, value, valueSize);
                check(std::memchr(value, '\0', static_cast<size_t>(valueSize)) != nullptr);
                check(value[valueSize] == '#');
                int number = 0;
                ini.getInt(section, key, &number);
                BOOL flag = FALSE;
                ini.getBool(section, key, &flag);
                check(flag == TRUE || flag == FALSE);
            }
        }
        ini.close();
    }

    tamrix::CIniFileEnumerate walk;
    if (walk.open(kInput)) {
        check(walk.enumerate(sectionHandler) == TRUE);
        walk.close();
    }
    tamrix::CIniFile::parseNumber(found.c_str());
    return 0;
}
