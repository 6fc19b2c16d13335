#include "records/exact_scaling.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "records/powers_of_ten.hpp"
#include "records/render_digits.hpp"

// Three ways to the same exact result, tried in turn: 64-bit integers where
// they suffice (the magnitudes and scales of most fields), two-word integers
// for the rest up to 2^128, and the exact decimal digits of the value for
// the magnitudes neither can scale.

namespace structural::records {
namespace {

using digits::Binary;

Remainder compare_with_half(std::uint64_t low, std::uint64_t unit) {
  // low < unit; low against unit - low avoids doubling past 2^64.
  std::uint64_t other = unit - low;
  return low < other ? Remainder::Below : (low == other ? Remainder::Half : Remainder::Above);
}

Remainder compare_with_half(Wide low, Wide unit) {
  Wide other = unit - low;
  return low < other ? Remainder::Below : (low == other ? Remainder::Half : Remainder::Above);
}

// In 64-bit integers; false when they do not suffice.
bool scale_narrow(Binary b, int scale, Scaled& s) {
  if (scale >= 0) {
    // 2^24 * 10^12 < 2^64
    if (scale > 12 || b.exponent >= 0 || b.exponent < -63) return false;
    std::uint64_t x = std::uint64_t(b.mantissa) * POW10_64[scale];
    int k = -b.exponent;
    std::uint64_t unit = std::uint64_t(1) << k;
    s = {Wide(x >> k), compare_with_half(x & (unit - 1), unit)};
    return true;
  }
  // mantissa * 2^exponent stays below 2^64.
  if (b.exponent < 0 || b.exponent > 40 || -scale > 19) return false;
  std::uint64_t x = std::uint64_t(b.mantissa) << b.exponent;
  std::uint64_t divisor = POW10_64[-scale];
  s = {Wide(x / divisor), compare_with_half(x % divisor, divisor)};
  return true;
}

// In two-word integers; false when they do not suffice.
bool scale_wide(Binary b, int scale, Scaled& s) {
  if (scale >= 0) {
    if (scale > 31) return false;  // 2^24 * 10^31 < 2^128
    Wide x = pow10_wide(scale) * b.mantissa;
    if (b.exponent >= 0) {
      if (x.bit_width() + b.exponent > 127) return false;
      s = {x << b.exponent, Remainder::Below};
      return true;
    }
    int k = -b.exponent;
    if (k >= 127) {
      s = {Wide(), Remainder::Below};  // x < 2^128 <= half of 2^k
      return true;
    }
    Wide unit = Wide(1) << k;
    s = {x >> k, compare_with_half(x & (unit - Wide(1)), unit)};
    return true;
  }
  if (b.exponent < 0 || -scale > 38) return false;
  Wide x = Wide(b.mantissa) << b.exponent;  // below 2^128 for every float
  WideDivision d = divide_by_pow10(x, -scale);
  s = {d.quotient, compare_with_half(d.remainder, pow10_wide(-scale))};
  return true;
}

// From the exact decimal digits of the value: all significant digits of it
// (at most 112 for a single-precision number), then rounding done here.
Scaled scale_by_digits(float magnitude, int scale) {
  char text[160];
  auto result = std::to_chars(text, text + sizeof text, static_cast<double>(magnitude),
                              std::chars_format::scientific, 120);
  // text is "d.ddd...e[+-]xx": the digits and the decimal exponent.
  char* e = static_cast<char*>(std::memchr(text, 'e', static_cast<std::size_t>(result.ptr - text)));
  int exp10 = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exp10);
  char digits[128];
  int count = 0;
  for (char* p = text; p < e; ++p)
    if (*p != '.') digits[count++] = *p;
  // The value is 0.d1d2... * 10^(exp10 + 1); the integer part after scaling
  // holds the first exp10 + 1 + scale digits.
  int keep = exp10 + 1 + scale;
  Scaled s{Wide(), Remainder::Below};
  constexpr Wide TENTH_OF_LIMIT(0x1999999999999999ULL, 0x9999999999999999ULL);  // floor((2^128 - 1) / 10)
  for (int i = 0; i < keep; ++i) {
    if (s.quotient > TENTH_OF_LIMIT) throw std::logic_error("scale_exactly: quotient beyond 2^128");
    s.quotient = s.quotient * 10 + Wide(i < count ? static_cast<std::uint64_t>(digits[i] - '0') : 0);
  }
  if (keep >= 0 && keep < count) {
    int first = digits[keep] - '0';
    bool tail_nonzero = false;
    for (int i = keep + 1; i < count; ++i) tail_nonzero |= digits[i] != '0';
    if (first > 5 || (first == 5 && tail_nonzero)) s.rest = Remainder::Above;
    else if (first == 5) s.rest = Remainder::Half;
  }
  return s;
}

}  // namespace

Scaled scale_exactly(float magnitude, int scale) {
  if (!(magnitude > 0.0f) || !std::isfinite(magnitude)) throw std::logic_error("scale_exactly: magnitude not finite and positive");
  Binary b = digits::decompose(magnitude);
  Scaled s;
  if (scale_narrow(b, scale, s) || scale_wide(b, scale, s)) return s;
  return scale_by_digits(magnitude, scale);
}

}  // namespace structural::records
