// os_malloc / os_free against glibc's malloc / free, in one run.
#include "bench_device.h"

#include <plat_alloc.h>

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Glibc {
    static void* allocate(DWORD size) { return std::malloc(size); }
    static void release(void* p) { std::free(p); }
    static void* resize(void* p, DWORD size) { return std::realloc(p, size); }
};
struct Platform {
    static void* allocate(DWORD size) { return os_malloc(size, 0, __FILE__, __LINE__); }
    static void release(void* p) { os_free(p, __FILE__, __LINE__); }
    static void* resize(void* p, DWORD size) { return os_reallocLocal(p, size, __FILE__, __LINE__); }
};

void bootstrap()
{
    bench_device::root();
    os_free(os_malloc(16, 0, __FILE__, __LINE__), __FILE__, __LINE__);
}

// Allocate and free at once, sizes 16 to 256 bytes.
template<typename A>
void SmallPairs(benchmark::State& state)
{
    bootstrap();
    DWORD size = 16;
    for (auto _ : state) {
        void* p = A::allocate(size);
        benchmark::DoNotOptimize(p);
        A::release(p);
        size = size >= 256 ? 16 : size + 16;
    }
    state.SetItemsProcessed(state.iterations());
}

// Log-uniform sizes from 16 bytes to 16 KB.
std::vector<DWORD> logUniformSizes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> exponent(std::log(16.0), std::log(16384.0));
    std::vector<DWORD> sizes(count);
    for (auto& size : sizes)
        size = static_cast<DWORD>(std::exp(exponent(random)));
    return sizes;
}

// A live set of state.range(0) blocks; each step frees a random block and allocates
// a new one in its place.
template<typename A>
void RandomLiveSet(benchmark::State& state)
{
    bootstrap();
    const size_t live = static_cast<size_t>(state.range(0));
    const auto sizes = logUniformSizes(live + 65536, 42);
    std::vector<void*> blocks(live);
    for (size_t i = 0; i < live; ++i)
        blocks[i] = A::allocate(sizes[i]);
    std::mt19937 random(7);
    size_t next = live;
    for (auto _ : state) {
        const size_t slot = random() % live;
        A::release(blocks[slot]);
        blocks[slot] = A::allocate(sizes[next]);
        next = next + 1 < sizes.size() ? next + 1 : live;
    }
    state.SetItemsProcessed(state.iterations());
    for (void* p : blocks)
        A::release(p);
}

// What the XML parser does with one document: a node record, a name, a value text and
// an attribute array grown by reallocation per element; all released at the end.
template<typename A>
void XmlTrace(benchmark::State& state)
{
    bootstrap();
    std::mt19937 random(99);
    std::vector<void*> blocks;
    blocks.reserve(4 * 2000);
    size_t operations = 0;
    for (auto _ : state) {
        for (int element = 0; element < 2000; ++element) {
            blocks.push_back(A::allocate(56));
            blocks.push_back(A::allocate(8 + random() % 24));
            blocks.push_back(A::allocate(4 + random() % 60));
            void* attributes = A::allocate(2 * sizeof(void*));
            const int count = random() % 6;
            for (int a = 2; a < count; ++a)
                attributes = A::resize(attributes, static_cast<DWORD>((a + 1) * sizeof(void*)));
            blocks.push_back(attributes);
            operations += 4 + (count > 2 ? count - 2 : 0);
        }
        for (void* p : blocks)
            A::release(p);
        operations += blocks.size();
        blocks.clear();
    }
    state.SetItemsProcessed(static_cast<int64_t>(operations));
}

BENCHMARK(SmallPairs<Glibc>);
BENCHMARK(SmallPairs<Platform>);
BENCHMARK(RandomLiveSet<Glibc>)->Arg(10000)->Arg(100000);
BENCHMARK(RandomLiveSet<Platform>)->Arg(10000)->Arg(100000);
BENCHMARK(XmlTrace<Glibc>);
BENCHMARK(XmlTrace<Platform>);

} // namespace

BENCHMARK_MAIN();
