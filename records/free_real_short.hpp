#pragma once
// The short path of the free-form real field, inline: the magnitudes the
// programs write (2^-63 to 2^23) take one 64-bit multiply and shift, and a
// writer's field of them (FreeRealField) is laid out where it is written,
// without a call. render_free_real (free_real.cpp) runs the same code; the
// general path behind it, out of line there, keeps every other value exact.
// Internal to the record layer.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "records/powers_of_ten.hpp"
#include "records/render.hpp"
#include "records/render_digits.hpp"

namespace structural::records::free_real {

inline constexpr int SIGNIFICANT = 7;
inline constexpr std::uint64_t TOP = 10000000;  // 10^7

// The masks that put the point of the fixed form after the first E digits
// of the seven (bytes 0 to E - 1), for E from 1 to 7.
inline constexpr auto BEFORE_POINT = [] {
  std::array<std::uint64_t, 8> m{};
  for (int e = 1; e <= 7; ++e) m[e] = (std::uint64_t(1) << (8 * e)) - 1;
  return m;
}();

// The field of a nonzero finite value rounded to the seven digits (10^6 to
// 10^7 - 1) of decimal exponent E: value ~ 0.digits * 10^E.
[[gnu::always_inline]] inline void lay_out(char* out, std::uint32_t digits, int exp10, bool negative) {
  using namespace records::digits;
  std::memcpy(out, "               ", FREE_REAL_WIDTH);
  // The seven digits as characters in bytes 0 to 6.
  const std::uint64_t seven = seven_digits(digits);
  if (static_cast<unsigned>(exp10 - 1) < SIGNIFICANT) {
    // Fixed form "ddd.dddd": the point after the first E digits, in
    // characters 3 to 10 of the field.
    const std::uint64_t before = BEFORE_POINT[exp10];
    put8(out + 3, (seven & before) | (before + 1) * '.' | (seven & ~before) << 8);
    if (negative) out[2] = '-';
    return;
  }
  // "0." and the seven digits in characters 2 to 10, then blanks (fixed form
  // below 1) or "E", the exponent's sign and two digits.
  put8(out + 4, seven | (BLANK_WORD & 0xFF00000000000000ULL));
  out[2] = '0';
  out[3] = '.';
  if (exp10 != 0) {
    const int shown = exp10 < 0 ? -exp10 : exp10;
    out[11] = 'E';
    out[12] = exp10 < 0 ? '-' : '+';
    std::memcpy(out + 13, PAIRS + 2 * shown, 2);
  }
  if (negative) out[1] = '-';
}

// Decimal exponent E with 10^(E-1) <= magnitude < 10^E, or one less, for
// 2^bits <= magnitude < 2^(bits + 1): floor(log10(2) * bits) + 1.
constexpr int exponent_estimate(int bits) { return ((bits * 78913) >> 18) + 1; }
inline int exponent_estimate(digits::Binary b) { return exponent_estimate(std::bit_width(b.mantissa) - 1 + b.exponent); }

// The estimate for each biased binary exponent of a normal number.
inline constexpr auto EXPONENT_ESTIMATE = [] {
  std::array<std::int8_t, 256> e{};
  for (int biased = 1; biased < 255; ++biased) e[biased] = static_cast<std::int8_t>(exponent_estimate(biased - 127));
  return e;
}();

// The short path takes the normal magnitudes below 2^23 whose estimate
// leaves a scale of at most 12 (E from -5 on).
inline constexpr std::uint32_t FIRST_SHORT = [] {
  std::uint32_t biased = 1;
  while (SIGNIFICANT - EXPONENT_ESTIMATE[biased] > 12) ++biased;
  return biased;
}();
inline constexpr std::uint32_t SHORT_BIASED = 150 - FIRST_SHORT;

// For each biased exponent of the short path, magnitude mantissa * 2^-k:
// the decimal exponent E is the estimate, or one more from the mantissa
// threshold on (where mantissa * 2^-k >= 10^estimate), and the multiplier
// 10^(7 - E) of each.
struct ShortScale {
  std::uint64_t multiplier[2];  // for E = estimate, estimate + 1
  std::uint32_t threshold;      // ceil(10^estimate * 2^k), at most 2^24
  std::int32_t estimate;
};
inline constexpr auto SHORT_SCALES = [] {
  std::array<ShortScale, SHORT_BIASED> table{};
  for (std::uint32_t i = 0; i < SHORT_BIASED; ++i) {
    const std::uint32_t biased = FIRST_SHORT + i;
    const int k = 150 - static_cast<int>(biased);
    const int e = EXPONENT_ESTIMATE[biased];
    // 10^e * 2^k as a fraction p / q of integers, rounded up.
    const std::uint64_t p = (e >= 0 ? POW10_64[e] : 1) << k;
    const std::uint64_t q = e >= 0 ? 1 : POW10_64[-e];
    const std::uint64_t threshold = (p + q - 1) / q;
    // No magnitude of the short path reaches 10^7: at E = 7 there is no next.
    table[i] = {{POW10_64[SIGNIFICANT - e], e < SIGNIFICANT ? POW10_64[SIGNIFICANT - e - 1] : 0},
                static_cast<std::uint32_t>(threshold < (1u << 24) ? threshold : (1u << 24)),
                e};
  }
  return table;
}();

// Every value: zero, non-finite and the magnitudes outside the short path.
void render_general(char* out, float value);

// The free-form real field of value at out: the short path here, every other
// value through render_general.
[[gnu::always_inline]] inline void render(char* out, float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  if (biased - FIRST_SHORT < SHORT_BIASED) {
    // mantissa * 2^-k, k from 1 to 44: times 10^(7 - E) at most 10^12 it
    // stays below 2^64, and one multiply and shift give the seven digits
    // rounded.
    const std::uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const int k = 150 - static_cast<int>(biased);
    const ShortScale& scale = SHORT_SCALES[biased - FIRST_SHORT];
    const bool above = mantissa >= scale.threshold;
    int exp10 = scale.estimate + (above ? 1 : 0);
    const std::uint64_t x = mantissa * scale.multiplier[above ? 1 : 0];
    // floor(x / 2^k + 1/2): halfway goes away from zero.
    std::uint64_t digits = ((x >> (k - 1)) + 1) >> 1;
    if (digits == TOP) {
      digits = TOP / 10;
      ++exp10;
    }
    lay_out(out, static_cast<std::uint32_t>(digits), exp10, (bits >> 31) != 0);
    return;
  }
  render_general(out, value);
}

}  // namespace structural::records::free_real
