#pragma once
// The one seedable random source of the game. Its draws are defined here (not by the standard
// library's distributions), so a seed gives the same run on every platform.
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace velk {

class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) { set_seed(seed); }

    void set_seed(uint64_t seed) {
        seed_ = seed;
        engine_.seed(seed);
    }
    uint64_t seed() const { return seed_; }
    // A fresh seed from the operating system's entropy.
    void randomize() { set_seed((uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()); }

    uint64_t next_u64() { return engine_(); }
    // Uniform in [0, 1).
    double randf() { return static_cast<double>(next_u64() >> 11) * 0x1.0p-53; }
    // Uniform in [lo, hi).
    double randf_range(double lo, double hi) { return lo + (hi - lo) * randf(); }
    // Uniform whole number in [lo, hi], both ends included; lo > hi swaps them.
    int64_t randi_range(int64_t lo, int64_t hi) {
        if (lo > hi) std::swap(lo, hi);
        uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
        if (span == 0) return static_cast<int64_t>(next_u64());  // the whole 64-bit range
        // Rejection keeps the draw unbiased.
        uint64_t limit = UINT64_MAX - UINT64_MAX % span;
        uint64_t r;
        do r = next_u64();
        while (r >= limit);
        return static_cast<int64_t>(static_cast<uint64_t>(lo) + r % span);
    }
    // True with probability p (a draw in [0, 1) below p).
    bool chance(double p) { return randf() < p; }

    // Any random-access sequence: a vector, or an array where the frame must not allocate.
    template <class Seq>
    void shuffle(Seq& v) {
        for (size_t i = v.size(); i > 1; --i) {
            size_t j = static_cast<size_t>(randi_range(0, static_cast<int64_t>(i) - 1));
            std::swap(v[i - 1], v[j]);
        }
    }

    // The seed of a stream of its own for `purpose`, drawn from this source's seed and never
    // from its draws, so that using the stream leaves this sequence as it was.
    uint64_t stream_seed(uint64_t purpose) const {
        // splitmix64 of the pair: nearby seeds and purposes give unrelated streams.
        uint64_t z = seed_ + 0x9e3779b97f4a7c15ULL * (purpose + 1);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // The engine's whole state, for checkpoints that must replay exactly.
    std::mt19937_64& engine() { return engine_; }

private:
    uint64_t seed_ = 0;
    std::mt19937_64 engine_;
};

}  // namespace velk
