#pragma once
// Powers of ten shared by the exact conversions.
#include <cstdint>

namespace structural::records {

// 10^0 to 10^19, every power that fits in 64 bits.
inline constexpr std::uint64_t POW10_64[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

// 10^0 to 10^10, every power of ten exact in single precision (5^10 < 2^24).
inline constexpr float POW10_FLOAT[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace structural::records
