// The formatting engine and code-page conversions against the C library doing the same work.
#include <windows.h>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cwchar>
#include <iconv.h>
#include <string>

namespace {

void BM_Wide_Integers_Ours(benchmark::State& state)
{
    WCHAR buffer[128];
    for (auto _ : state) {
        int n = _snwprintf(buffer, 128, u"%02X:%02X:%02X:%02X:%02X:%02X %d", 0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x0B, -12345);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}
void BM_Wide_Integers_Glibc(benchmark::State& state)
{
    wchar_t buffer[128];
    for (auto _ : state) {
        int n = std::swprintf(buffer, 128, L"%02X:%02X:%02X:%02X:%02X:%02X %d", 0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x0B, -12345);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}

void BM_Narrow_Mixed_Ours(benchmark::State& state)
{
    char buffer[128];
    for (auto _ : state) {
        int n = _snprintf(buffer, 128, "Used Phys 0x%x (%d pages) %6.2f %s\n", 0x4000000, 16384, 64.0, "okay");
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}
void BM_Narrow_Mixed_Glibc(benchmark::State& state)
{
    char buffer[128];
    for (auto _ : state) {
        int n = std::snprintf(buffer, 128, "Used Phys 0x%x (%d pages) %6.2f %s\n", 0x4000000, 16384, 64.0, "okay");
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}

// Narrow text in a wide format: ours converts with the device's ANSI code page.
void BM_Wide_NarrowString_Ours(benchmark::State& state)
{
    WCHAR buffer[128];
    for (auto _ : state) {
        int n = _snwprintf(buffer, 128, u"%hs(%ls): File found\n", "os_wfindfirst", u"\\My Flash Disk\\device.xml");
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}
void BM_Wide_NarrowString_Glibc(benchmark::State& state)
{
    wchar_t buffer[128];
    for (auto _ : state) {
        int n = std::swprintf(buffer, 128, L"%s(%ls): File found\n", "os_wfindfirst", L"\\My Flash Disk\\device.xml");
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}

const std::string kAnsiText = "Stra\xdf" "e 12, 80331 M\xfc" "nchen \x80 100 - a line of ANSI text";

void BM_AnsiToWide_Ours(benchmark::State& state)
{
    WCHAR buffer[128];
    for (auto _ : state) {
        int n = MultiByteToWideChar(CP_ACP, 0, kAnsiText.data(), static_cast<int>(kAnsiText.size()), buffer, 128);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}
// The floor: one iconv call on a descriptor opened once.
void BM_AnsiToWide_RawIconv(benchmark::State& state)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP1252");
    char16_t buffer[128];
    for (auto _ : state) {
        char* in = const_cast<char*>(kAnsiText.data());
        size_t inLeft = kAnsiText.size();
        char* out = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(buffer);
    }
    iconv_close(cd);
}

void BM_Utf8ToWide_Ours(benchmark::State& state)
{
    const std::string text = "Stra\xc3\x9f" "e 12, 80331 M\xc3\xbc" "nchen \xe2\x82\xac 100 - a line of UTF-8 text";
    WCHAR buffer[128];
    for (auto _ : state) {
        int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), buffer, 128);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}
void BM_Utf8ToWide_RawIconv(benchmark::State& state)
{
    const std::string text = "Stra\xc3\x9f" "e 12, 80331 M\xc3\xbc" "nchen \xe2\x82\xac 100 - a line of UTF-8 text";
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    char16_t buffer[128];
    for (auto _ : state) {
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* out = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(buffer);
    }
    iconv_close(cd);
}

BENCHMARK(BM_Wide_Integers_Ours);
BENCHMARK(BM_Wide_Integers_Glibc);
BENCHMARK(BM_Narrow_Mixed_Ours);
BENCHMARK(BM_Narrow_Mixed_Glibc);
BENCHMARK(BM_Wide_NarrowString_Ours);
BENCHMARK(BM_Wide_NarrowString_Glibc);
BENCHMARK(BM_AnsiToWide_Ours);
BENCHMARK(BM_AnsiToWide_RawIconv);
BENCHMARK(BM_Utf8ToWide_Ours);
BENCHMARK(BM_Utf8ToWide_RawIconv);

} // namespace

BENCHMARK_MAIN();
