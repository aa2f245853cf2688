// A registry value read as the programs do it (open, query, close) against the same
// value read from a std::map, measured in one run; and a key of 100,000 values, loaded
// from registry.reg and read by name.
#include <windows.h>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kRegistry = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Information]
"KernelVersion"="5.0.1400"
"BootloaderVersion"="1.2.3"
"Hardware"="FARLIN_A6110"
"BaseHardware"="FARLIN"
"Internal"="\\My Flash Disk"
"External1"="\\Storage Card"
"SerialBase"=dword:00001000
"ProjectCode"=dword:0000002a
"NoDeviceFile"=dword:00000000
"Region"="EU"
"Sku"="Standard"
)";

// What a std::map of the same facts gives: the bytes under a name.
struct Stored {
    DWORD type;
    std::vector<BYTE> data;
};

std::map<std::u16string, Stored> makeMap()
{
    std::map<std::u16string, Stored> values;
    auto text = [](std::u16string_view s) {
        std::vector<BYTE> bytes;
        for (char16_t c : s) {
            bytes.push_back(static_cast<BYTE>(c));
            bytes.push_back(static_cast<BYTE>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    };
    for (const char16_t* name : { u"KernelVersion", u"BootloaderVersion", u"BaseHardware", u"Internal", u"External1",
                                  u"Region", u"Sku" })
        values[name] = { REG_SZ, text(u"some text") };
    values[u"Hardware"] = { REG_SZ, text(u"FARLIN_A6110") };
    for (const char16_t* name : { u"SerialBase", u"ProjectCode", u"NoDeviceFile" })
        values[name] = { REG_DWORD, { 0x2a, 0, 0, 0 } };
    return values;
}

void RegistryReadString(benchmark::State& state)
{
    WCHAR buffer[130];
    for (auto _ : state) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, &key) != ERROR_SUCCESS)
            state.SkipWithError("RegOpenKeyExW failed");
        DWORD type = 0, size = sizeof buffer;
        if (RegQueryValueExW(key, u"Hardware", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
            state.SkipWithError("RegQueryValueExW failed");
        RegCloseKey(key);
        benchmark::DoNotOptimize(buffer);
    }
}

void RegistryReadDword(benchmark::State& state)
{
    for (auto _ : state) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, &key) != ERROR_SUCCESS)
            state.SkipWithError("RegOpenKeyExW failed");
        DWORD value = 0, type = 0, size = sizeof value;
        if (RegQueryValueExW(key, u"ProjectCode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
            state.SkipWithError("RegQueryValueExW failed");
        RegCloseKey(key);
        benchmark::DoNotOptimize(value);
    }
}

void MapRead(benchmark::State& state, const char16_t* name)
{
    static const auto values = makeMap();
    BYTE buffer[260];
    for (auto _ : state) {
        auto it = values.find(name);
        if (it == values.end())
            state.SkipWithError("missing");
        std::memcpy(buffer, it->second.data.data(), it->second.data.size());
        benchmark::DoNotOptimize(buffer);
    }
}

void MapReadString(benchmark::State& state)
{
    MapRead(state, u"Hardware");
}

void MapReadDword(benchmark::State& state)
{
    MapRead(state, u"ProjectCode");
}

// registry.reg with one key of `count` values, "Value0" to "Value<count-1>".
std::string wideRegistry(int count)
{
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Wide]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Value" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    return text;
}

// Replaces registry.reg and has the registry read it again at its next call.
void useRegistry(const std::string& text)
{
    std::ofstream(std::filesystem::path(std::getenv("WINCE_ROOT")) / "registry.reg", std::ios::trunc) << text;
    wince::registry::reload();
}

DWORD readWideValue(const char16_t* name)
{
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof value;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Wide", 0, 0, &key) != ERROR_SUCCESS
        || RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        value = ~0u;
    RegCloseKey(key);
    return value;
}

constexpr int kWideValues = 100000;

// The first registry call after the file changed: reading 100,000 values of one key.
void RegistryLoadWideKey(benchmark::State& state)
{
    useRegistry(wideRegistry(kWideValues));
    for (auto _ : state) {
        wince::registry::reload();
        if (readWideValue(u"Value99999") != 9)
            state.SkipWithError("Value99999 not read");
    }
    useRegistry(kRegistry);
}

// One value read by name from a loaded key of 100,000 values.
void RegistryReadWideKey(benchmark::State& state)
{
    useRegistry(wideRegistry(kWideValues));
    if (readWideValue(u"Value0") != 0)
        state.SkipWithError("Value0 not read");
    for (auto _ : state)
        benchmark::DoNotOptimize(readWideValue(u"value50000"));
    useRegistry(kRegistry);
}

BENCHMARK(RegistryReadString);
BENCHMARK(MapReadString);
BENCHMARK(RegistryReadDword);
BENCHMARK(MapReadDword);
BENCHMARK(RegistryLoadWideKey)->Unit(benchmark::kMillisecond);
BENCHMARK(RegistryReadWideKey)->Unit(benchmark::kMicrosecond);

} // namespace

// The benchmark runs on a device root of its own, named before the platform reads it.
int main(int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "wince-registry-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    std::filesystem::create_directories(std::filesystem::path(pattern) / "fs");
    std::ofstream(std::filesystem::path(pattern) / "registry.reg") << kRegistry;
    std::ofstream(std::filesystem::path(pattern) / "device.ini") << "[platform]\ntype=PocketPC\n";
    setenv("WINCE_ROOT", pattern.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(pattern);
    return 0;
}
