// The free-form real field: the exact value rounded to seven significant
// digits, halfway cases away from zero, in fixed form from 0.1 to below 10^7
// and in exponent form outside.
//
// A short path takes the magnitudes the programs write (2^-63 to 2^23) with
// one 64-bit multiply and shift; the general path behind it, out of line,
// keeps every other value exact.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "records/exact_scaling.hpp"
#include "records/render.hpp"
#include "records/render_digits.hpp"

namespace records {
namespace {

using namespace digits;

constexpr int SIGNIFICANT = 7;
constexpr std::uint64_t TOP = 10000000;  // 10^7

// The field of a nonzero finite value rounded to the seven digits (10^6 to
// 10^7 - 1) of decimal exponent E: value ~ 0.digits * 10^E.
[[gnu::always_inline]] inline void lay_out(char* out, std::uint32_t digits, int exp10, bool negative) {
  std::memcpy(out, "               ", FREE_REAL_WIDTH);
  // The seven digits as characters in bytes 0 to 6.
  const std::uint64_t seven = eight_digits(digits) >> 8;
  if (static_cast<unsigned>(exp10 - 1) < SIGNIFICANT) {
    // Fixed form "ddd.dddd": the point after the first E digits, in
    // characters 3 to 10 of the field.
    const int cut = 8 * exp10;
    const std::uint64_t below = (std::uint64_t(1) << cut) - 1;
    put8(out + 3, (seven & below) | (std::uint64_t('.') << cut) | ((seven & ~below) << 8));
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
int exponent_estimate(Binary b) { return exponent_estimate(std::bit_width(b.mantissa) - 1 + b.exponent); }

// The estimate for each biased binary exponent of a normal number.
constexpr auto EXPONENT_ESTIMATE = [] {
  std::array<std::int8_t, 256> e{};
  for (int biased = 1; biased < 255; ++biased) e[biased] = static_cast<std::int8_t>(exponent_estimate(biased - 127));
  return e;
}();

// The short path takes the normal magnitudes below 2^23 whose estimate
// leaves a scale of at most 12 (E from -5 on).
constexpr std::uint32_t FIRST_SHORT = [] {
  std::uint32_t biased = 1;
  while (SIGNIFICANT - EXPONENT_ESTIMATE[biased] > 12) ++biased;
  return biased;
}();

// Every value: zero, non-finite and the magnitudes outside the short path.
[[gnu::noinline]] void render_general(char* out, float value) {
  if (!std::isfinite(value)) {
    non_finite(out, FREE_REAL_WIDTH, value);
    return;
  }
  if (value == 0.0f) {
    std::memcpy(out, "   0.000000    ", FREE_REAL_WIDTH);
    return;
  }
  float magnitude = std::fabs(value);
  int exp10 = exponent_estimate(decompose(magnitude));
  Scaled s = scale_exactly(magnitude, SIGNIFICANT - exp10);
  if (s.quotient >= Wide(TOP)) {
    ++exp10;
    s = scale_exactly(magnitude, SIGNIFICANT - exp10);
  }
  std::uint64_t digits = s.quotient.low;  // below 10^7 now
  if (s.rest != Remainder::Below) ++digits;  // halfway goes away from zero
  if (digits == TOP) {
    digits = TOP / 10;
    ++exp10;
  }
  lay_out(out, static_cast<std::uint32_t>(digits), exp10, value < 0.0f);
}

}  // namespace

void render_free_real(char* out, float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  if (biased - FIRST_SHORT < 150 - FIRST_SHORT) {
    // mantissa * 2^-k, k from 1 to 44: times 10^(7 - E) at most 10^12 it
    // stays below 2^64, and one multiply, add and shift give the seven
    // digits rounded. floor(magnitude * 10^(7 - E)) >= 10^7 tells that E is
    // one more; the scale is then one less, still at least 0.
    const std::uint64_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const int k = 150 - static_cast<int>(biased);
    int exp10 = EXPONENT_ESTIMATE[biased];
    std::uint64_t x = mantissa * POW10_64[SIGNIFICANT - exp10];
    if (x >> k >= TOP) {
      ++exp10;
      x = mantissa * POW10_64[SIGNIFICANT - exp10];
    }
    std::uint64_t digits = (x + ((std::uint64_t(1) << k) >> 1)) >> k;  // halfway goes away from zero
    if (digits == TOP) {
      digits = TOP / 10;
      ++exp10;
    }
    lay_out(out, static_cast<std::uint32_t>(digits), exp10, (bits >> 31) != 0);
    return;
  }
  render_general(out, value);
}

}  // namespace records
