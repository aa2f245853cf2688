// COSFile reads and writes against stdio's fread / fwrite, in 4 KB blocks as the XML
// writer and the signature code use them, for 1 KB, 1 MB and 10 MB.
#include "bench_device.h"

#include <plat_file.h>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t BLOCK = 4096;

const char16_t* CE_PATH = u"\\My Flash Disk\\bench.bin";

std::string hostPath()
{
    return bench_device::root() + "/fs/My Flash Disk/host.bin";
}

void CosFileWrite(benchmark::State& state)
{
    bench_device::root();
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<char> data(BLOCK, 'w');
    for (auto _ : state) {
        tamrix::COSFile file;
        file.os_wfopen(CE_PATH, u"wb");
        for (size_t done = 0; done < size; done += BLOCK)
            file.Write(data.data(), static_cast<DWORD>(std::min(BLOCK, size - done)));
        file.close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void StdioWrite(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string path = hostPath();
    std::vector<char> data(BLOCK, 'w');
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        for (size_t done = 0; done < size; done += BLOCK)
            std::fwrite(data.data(), 1, std::min(BLOCK, size - done), file);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void CosFileRead(benchmark::State& state)
{
    bench_device::root();
    const size_t size = static_cast<size_t>(state.range(0));
    {
        std::vector<char> data(size, 'r');
        tamrix::COSFile file;
        file.os_wfopen(CE_PATH, u"wb");
        file.Write(data.data(), static_cast<DWORD>(size));
    }
    std::vector<char> buffer(BLOCK);
    for (auto _ : state) {
        tamrix::COSFile file(CE_PATH);
        size_t total = 0;
        while (DWORD got = file.Read(buffer.data(), BLOCK))
            total += got;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void StdioRead(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string path = hostPath();
    {
        std::vector<char> data(size, 'r');
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, size, file);
        std::fclose(file);
    }
    std::vector<char> buffer(BLOCK);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t total = 0;
        while (size_t got = std::fread(buffer.data(), 1, BLOCK, file))
            total += got;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(StdioWrite)->Arg(1 << 10)->Arg(1 << 20)->Arg(10 << 20);
BENCHMARK(CosFileWrite)->Arg(1 << 10)->Arg(1 << 20)->Arg(10 << 20);
BENCHMARK(StdioRead)->Arg(1 << 10)->Arg(1 << 20)->Arg(10 << 20);
BENCHMARK(CosFileRead)->Arg(1 << 10)->Arg(1 << 20)->Arg(10 << 20);

} // namespace

BENCHMARK_MAIN();
