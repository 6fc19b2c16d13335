#pragma once
// An unsigned 128-bit integer in two 64-bit words, for the exact scaling of
// the renderings: every operation is written with 64-bit (and, for the
// divisions, 64-by-32-bit) arithmetic, so that it compiles wherever the
// language's 64-bit integers do, 32-bit targets included. Arithmetic wraps
// modulo 2^128 like an unsigned type; the callers keep their values below it.
// Internal to the record layer.
#include <bit>
#include <compare>
#include <cstdint>

#include "records/powers_of_ten.hpp"

namespace structural::records {

struct Wide {
  std::uint64_t high = 0;  // declared first: the defaulted comparison looks at it first
  std::uint64_t low = 0;

  constexpr Wide() = default;
  constexpr explicit Wide(std::uint64_t value) : low(value) {}
  constexpr Wide(std::uint64_t high_word, std::uint64_t low_word) : high(high_word), low(low_word) {}

  friend constexpr bool operator==(const Wide&, const Wide&) = default;
  friend constexpr auto operator<=>(const Wide&, const Wide&) = default;

  constexpr bool fits_64() const { return high == 0; }

  // The number of bits up to the highest one (0 for zero).
  constexpr int bit_width() const {
    return high != 0 ? 64 + std::bit_width(high) : std::bit_width(low);
  }

  // Shifts by 0 to 127 bits.
  friend constexpr Wide operator<<(Wide x, int n) {
    if (n == 0) return x;
    if (n >= 64) return Wide(x.low << (n - 64), 0);
    return Wide((x.high << n) | (x.low >> (64 - n)), x.low << n);
  }
  friend constexpr Wide operator>>(Wide x, int n) {
    if (n == 0) return x;
    if (n >= 64) return Wide(0, x.high >> (n - 64));
    return Wide(x.high >> n, (x.low >> n) | (x.high << (64 - n)));
  }
  friend constexpr Wide operator&(Wide a, Wide b) { return Wide(a.high & b.high, a.low & b.low); }
  friend constexpr Wide operator+(Wide a, Wide b) {
    std::uint64_t low = a.low + b.low;
    return Wide(a.high + b.high + (low < a.low ? 1 : 0), low);
  }
  friend constexpr Wide operator-(Wide a, Wide b) {
    return Wide(a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low);
  }

  // The full product of two 64-bit numbers, from four 32-bit partial products.
  static constexpr Wide product(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t HALF = 0xFFFFFFFFu;
    const std::uint64_t a0 = a & HALF, a1 = a >> 32, b0 = b & HALF, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & HALF) + (p10 & HALF);  // below 3 * 2^32
    return Wide(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & HALF));
  }
  // The low 128 bits of the product with a 64-bit or a wide factor.
  friend constexpr Wide operator*(Wide x, std::uint64_t factor) {
    Wide p = product(x.low, factor);
    return Wide(p.high + x.high * factor, p.low);
  }
  friend constexpr Wide operator*(Wide x, Wide y) {
    Wide p = product(x.low, y.low);
    return Wide(p.high + x.high * y.low + x.low * y.high, p.low);
  }

  // Divides in place by a divisor of 32 bits and returns the remainder: four
  // steps of 64 by 32 bits, one per 32-bit limb from the top.
  constexpr std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    std::uint64_t limbs[4] = {high >> 32, high & 0xFFFFFFFFu, low >> 32, low & 0xFFFFFFFFu};
    for (std::uint64_t& limb : limbs) {
      const std::uint64_t current = (rest << 32) | limb;  // rest < divisor < 2^32
      limb = current / divisor;
      rest = current % divisor;
    }
    high = (limbs[0] << 32) | limbs[1];
    low = (limbs[2] << 32) | limbs[3];
    return static_cast<std::uint32_t>(rest);
  }
};

// 10^n for 0 <= n <= 38, every power of ten below 2^128.
constexpr Wide pow10_wide(int n) {
  return n < 20 ? Wide(POW10_64[n]) : Wide::product(POW10_64[19], POW10_64[n - 19]);
}

// x / 10^n and x % 10^n for 0 <= n <= 38.
struct WideDivision {
  Wide quotient;
  Wide remainder;
};
constexpr WideDivision divide_by_pow10(Wide x, int n) {
  Wide quotient = x;
  int left = n;
  for (; left >= 9; left -= 9) quotient.divide(1000000000u);
  if (left > 0) quotient.divide(static_cast<std::uint32_t>(POW10_64[left]));
  return {quotient, x - quotient * pow10_wide(n)};
}

}  // namespace structural::records
