// The cost of the file layer over the raw system calls: CreateFileW + ReadFile +
// CloseHandle of 1 byte, 4 KB and 1 MB against open + read + close of the same host file,
// measured in one run on a temporary device root.
#include <windows.h>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path g_root;

std::string fileName(int64_t size)
{
    return "bench_" + std::to_string(size) + ".bin";
}

std::u16string cePath(int64_t size, bool otherCase)
{
    std::u16string path = otherCase ? u"\\MY FLASH DISK\\BENCH_" : u"\\My Flash Disk\\bench_";
    for (char c : std::to_string(size))
        path += static_cast<char16_t>(c);
    path += otherCase ? u".BIN" : u".bin";
    return path;
}

void createFileRead(benchmark::State& state, bool otherCase)
{
    const int64_t size = state.range(0);
    const std::u16string path = cePath(size, otherCase);
    std::vector<char> buffer(static_cast<size_t>(size));
    for (auto _ : state) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD got = 0;
        if (file == INVALID_HANDLE_VALUE || !ReadFile(file, buffer.data(), static_cast<DWORD>(size), &got, nullptr) || got != size) {
            state.SkipWithError("CreateFileW/ReadFile failed");
            break;
        }
        CloseHandle(file);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_CreateFileW_ReadFile(benchmark::State& state)
{
    createFileRead(state, false);
}

// The same with every name in another case: what the case-insensitive mapping adds once
// the folders have been listed.
void BM_CreateFileW_ReadFile_OtherCase(benchmark::State& state)
{
    createFileRead(state, true);
}

void BM_Posix_open_read(benchmark::State& state)
{
    const int64_t size = state.range(0);
    const std::string path = (g_root / "fs" / "My Flash Disk" / fileName(size)).string();
    std::vector<char> buffer(static_cast<size_t>(size));
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t got = fd < 0 ? -1 : read(fd, buffer.data(), static_cast<size_t>(size));
        if (got != size) {
            state.SkipWithError("open/read failed");
            break;
        }
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// The same plus the fstat that CreateFileW needs (folders are refused, sharing is keyed by
// the file's identity): what is left above this is the layer's own work.
void BM_Posix_open_fstat_read(benchmark::State& state)
{
    const int64_t size = state.range(0);
    const std::string path = (g_root / "fs" / "My Flash Disk" / fileName(size)).string();
    std::vector<char> buffer(static_cast<size_t>(size));
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        ssize_t got = fd < 0 || fstat(fd, &info) != 0 ? -1 : read(fd, buffer.data(), static_cast<size_t>(size));
        if (got != size) {
            state.SkipWithError("open/fstat/read failed");
            break;
        }
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK(BM_Posix_open_read)->Arg(1)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Posix_open_fstat_read)->Arg(1)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_CreateFileW_ReadFile)->Arg(1)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_CreateFileW_ReadFile_OtherCase)->Arg(1)->Arg(4096)->Arg(1 << 20);

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/wince_files_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return 2;
    g_root = pattern;
    const auto folder = g_root / "fs" / "My Flash Disk";
    std::filesystem::create_directories(folder);
    // Neighbours in the folder, so that a listing has something to read.
    for (int i = 0; i < 50; ++i)
        std::ofstream(folder / ("neighbour_" + std::to_string(i) + ".txt")) << i;
    for (int64_t size : { int64_t { 1 }, int64_t { 4096 }, int64_t { 1 << 20 } })
        std::ofstream(folder / fileName(size), std::ios::binary) << std::string(static_cast<size_t>(size), 'b');
    std::ofstream(g_root / "device.ini") << "[platform]\nansi_code_page=1252\n";
    setenv("WINCE_ROOT", pattern, 1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
    return 0;
}
