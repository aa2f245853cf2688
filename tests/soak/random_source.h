// The soak driver's only source of choices: SplitMix64 from a printed seed, the same on
// every platform and library, so that a seed replays the driver's decisions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace soak {

class RandomSource {
public:
    explicit RandomSource(uint64_t seed) : m_state(seed) {}

    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1; n must not be 0.
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    long long between(long long low, long long high)
    {
        return low + static_cast<long long>(next() % static_cast<uint64_t>(high - low + 1));
    }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <typename T> const T& pick(const std::vector<T>& from) { return from[below(from.size())]; }
    // An index drawn by weight; at least one weight must be positive.
    size_t weighted(const std::vector<unsigned>& weights)
    {
        uint64_t total = 0;
        for (unsigned w : weights)
            total += w;
        uint64_t at = next() % total;
        for (size_t i = 0; i < weights.size(); ++i) {
            if (at < weights[i])
                return i;
            at -= weights[i];
        }
        return weights.size() - 1;
    }

private:
    uint64_t m_state;
};

} // namespace soak
