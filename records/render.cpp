#include "records/render.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

// Every result record goes through these renderings, so they are written for
// the cost of one call: the common magnitudes take 64-bit integer paths
// (a 128-bit division is a library call, a 64-bit division by a constant a
// multiply) and digits go out two at a time; the wide and the digit-string
// paths keep every other float exact.

namespace records {
namespace {

__extension__ typedef unsigned __int128 uint128;

constexpr std::uint64_t POW10_64[20] = {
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

// "00" to "99".
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

uint128 pow10_128(int n) {
  return n < 20 ? uint128(POW10_64[n]) : uint128(POW10_64[19]) * POW10_64[n - 19];
}

int bit_width_128(uint128 x) {
  auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(x));
}

// A finite, nonzero single-precision magnitude as mantissa * 2^exponent,
// mantissa below 2^24.
struct Binary {
  std::uint32_t mantissa;
  int exponent;
};

Binary decompose(float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  std::uint32_t biased = (bits >> 23) & 0xFF;
  std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0) return {fraction, -149};
  return {fraction | 0x800000, static_cast<int>(biased) - 150};
}

void fill(char* out, int count, char c) {
  if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

// Blanks over a whole field, which is then written from the right. Fields of
// 8 to 16 characters (all that this system writes) take two 8-byte stores.
void blank_field(char* out, int width) {
  constexpr char BLANKS[] = "        ";
  if (width >= 8 && width <= 16) {
    std::memcpy(out, BLANKS, 8);
    std::memcpy(out + width - 8, BLANKS, 8);
  } else {
    fill(out, width, ' ');
  }
}

// Exactly count decimal digits of value (leading zeros included), right to
// left ending just before end. Requires value < 10^count.
void digits_exact(char* end, std::uint64_t value, int count) {
  for (; count >= 2; count -= 2) {
    std::uint64_t pair = value % 100;
    value /= 100;
    end -= 2;
    std::memcpy(end, DIGIT_PAIRS + 2 * pair, 2);
  }
  if (count == 1) end[-1] = static_cast<char>('0' + value);
}

int digit_count(std::uint64_t value) {
  // floor(log10(2) * bit width) is the count or one more than it.
  value |= 1;  // zero has one digit; no other count changes
  int t = (std::bit_width(value) * 1233) >> 12;
  return t + (value >= POW10_64[t] ? 1 : 0);
}

// The decimal digits of value right to left ending just before end; returns
// the start of the digits.
char* digits_backward(char* end, std::uint64_t value) {
  int count = digit_count(value);
  digits_exact(end, value, count);
  return end - count;
}

// The same for values of 2^64 or more: the 19 lowest digits at a time.
char* wide_digits_backward(char* end, uint128 value) {
  constexpr std::uint64_t CHUNK = POW10_64[19];
  while (value >> 64 != 0) {
    digits_exact(end, static_cast<std::uint64_t>(value % CHUNK), 19);
    end -= 19;
    value /= CHUNK;
  }
  return digits_backward(end, static_cast<std::uint64_t>(value));
}

int wide_digit_count(uint128 value) {
  int n = 0;
  while (value >> 64 != 0) {
    value /= POW10_64[19];
    n += 19;
  }
  return n + digit_count(static_cast<std::uint64_t>(value));
}

// NaN and infinities: one blank, the word, blanks to the width; asterisks
// when even the word does not fit.
void render_non_finite(char* out, int width, float value) {
  std::string_view word = std::isnan(value) ? "NaN" : (std::signbit(value) ? "-Infinity" : "Infinity");
  int need = static_cast<int>(word.size()) + 1;
  if (need > width) {
    fill(out, width, '*');
    return;
  }
  out[0] = ' ';
  std::memcpy(out + 1, word.data(), word.size());
  fill(out + need, width - need, ' ');
}

// How the part of a scaled value below its integer part compares with one half.
enum class Remainder { Below, Half, Above };

Remainder compare_with_half(std::uint64_t low, std::uint64_t unit) {
  // low < unit; low against unit - low avoids doubling past 2^64.
  std::uint64_t other = unit - low;
  return low < other ? Remainder::Below : (low == other ? Remainder::Half : Remainder::Above);
}

// floor(mantissa * 2^exponent * 10^scale) and how the rest compares with one
// half, exactly, in 64-bit integers; false when they do not suffice.
bool scale_narrow(Binary b, int scale, std::uint64_t& quotient, Remainder& rest) {
  if (scale >= 0) {
    // 2^24 * 10^12 < 2^64
    if (scale > 12 || b.exponent >= 0 || b.exponent < -63) return false;
    std::uint64_t x = std::uint64_t(b.mantissa) * POW10_64[scale];
    int k = -b.exponent;
    std::uint64_t unit = std::uint64_t(1) << k;
    quotient = x >> k;
    rest = compare_with_half(x & (unit - 1), unit);
    return true;
  }
  // mantissa * 2^exponent stays below 2^64.
  if (b.exponent < 0 || b.exponent > 40 || -scale > 19) return false;
  std::uint64_t x = std::uint64_t(b.mantissa) << b.exponent;
  std::uint64_t divisor = POW10_64[-scale];
  quotient = x / divisor;
  rest = compare_with_half(x % divisor, divisor);
  return true;
}

// The same in 128-bit integers.
bool scale_wide(Binary b, int scale, uint128& quotient, Remainder& rest) {
  if (scale >= 0) {
    if (scale > 31) return false;  // 2^24 * 10^31 < 2^128
    uint128 x = uint128(b.mantissa) * pow10_128(scale);
    if (b.exponent >= 0) {
      if (bit_width_128(x) + b.exponent > 127) return false;
      quotient = x << b.exponent;
      rest = Remainder::Below;
      return true;
    }
    int k = -b.exponent;
    if (k >= 127) {
      quotient = 0;
      rest = Remainder::Below;  // x < 2^128 <= half of 2^k
      return true;
    }
    uint128 mask = (uint128(1) << k) - 1;
    uint128 low = x & mask;
    uint128 half = uint128(1) << (k - 1);
    quotient = x >> k;
    rest = low < half ? Remainder::Below : (low == half ? Remainder::Half : Remainder::Above);
    return true;
  }
  if (b.exponent < 0 || -scale > 38) return false;
  uint128 x = uint128(b.mantissa) << b.exponent;  // below 2^128 for every float
  uint128 divisor = pow10_128(-scale);
  quotient = x / divisor;
  uint128 low = x % divisor;
  uint128 twice = low * 2;  // divisor < 2^127, so no overflow
  rest = twice < divisor ? Remainder::Below : (twice == divisor ? Remainder::Half : Remainder::Above);
  return true;
}

// The exact decimal digits of a float, for the magnitudes the 128-bit path
// cannot scale: all significant digits of the exact value (at most 112 for a
// single-precision number), then rounding done here.
void scale_by_digits(float magnitude, int scale, uint128& quotient, Remainder& rest) {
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
  quotient = 0;
  for (int i = 0; i < keep && i < count; ++i) quotient = quotient * 10 + uint128(digits[i] - '0');
  for (int i = count; i < keep; ++i) quotient *= 10;
  if (keep < 0) {
    rest = Remainder::Below;
    return;
  }
  rest = Remainder::Below;
  if (keep < count) {
    int first = digits[keep] - '0';
    bool tail_nonzero = false;
    for (int i = keep + 1; i < count; ++i) tail_nonzero |= digits[i] != '0';
    if (first > 5 || (first == 5 && tail_nonzero)) rest = Remainder::Above;
    else if (first == 5) rest = Remainder::Half;
  }
}

// floor(magnitude * 10^scale) and how the rest compares with one half.
void scale_value(float magnitude, int scale, uint128& quotient, Remainder& rest) {
  Binary b = decompose(magnitude);
  std::uint64_t narrow;
  if (scale_narrow(b, scale, narrow, rest)) {
    quotient = narrow;
    return;
  }
  if (!scale_wide(b, scale, quotient, rest)) scale_by_digits(magnitude, scale, quotient, rest);
}

}  // namespace

void render_integer(char* out, int width, std::int32_t value) {
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  int digits = digit_count(magnitude);
  if (digits + (value < 0 ? 1 : 0) > width) {
    fill(out, width, '*');
    return;
  }
  blank_field(out, width);
  digits_exact(out + width, magnitude, digits);
  if (value < 0) out[width - digits - 1] = '-';
}

void render_fixed(char* out, int width, int decimals, float value) {
  if (!std::isfinite(value)) {
    render_non_finite(out, width, value);
    return;
  }
  bool negative = value < 0.0f;  // a zero of either sign gets no sign
  float magnitude = std::fabs(value);
  uint128 scaled = 0;
  if (magnitude != 0.0f) {
    // A magnitude of 2^64 or more has at least 20 integer digits and no
    // fraction: it fits only a very wide field.
    Binary b = decompose(magnitude);
    if (b.exponent > 63 - 23) {
      uint128 integer = uint128(b.mantissa) << b.exponent;
      int need = wide_digit_count(integer) + 1 + decimals + (negative ? 1 : 0);
      if (need > width) {
        fill(out, width, '*');
        return;
      }
      char* end = out + width;
      fill(end - decimals, decimals, '0');
      end -= decimals;
      *--end = '.';
      char* start = wide_digits_backward(end, integer);
      if (negative) *--start = '-';
      fill(out, static_cast<int>(start - out), ' ');
      return;
    }
    Remainder rest;
    scale_value(magnitude, decimals, scaled, rest);
    if (rest != Remainder::Below) ++scaled;  // halfway goes away from zero
  }
  const std::uint64_t unit = POW10_64[decimals];
  uint128 integer;
  std::uint64_t fraction;
  int integer_digits = 0;
  if (scaled >> 64 == 0) {
    integer = static_cast<std::uint64_t>(scaled) / unit;
    fraction = static_cast<std::uint64_t>(scaled) % unit;
    if (integer != 0) integer_digits = digit_count(static_cast<std::uint64_t>(integer));
  } else {
    integer = scaled / unit;
    fraction = static_cast<std::uint64_t>(scaled % unit);
    integer_digits = wide_digit_count(integer);
  }
  int need = (negative ? 1 : 0) + integer_digits + 1 + decimals;
  if (need > width) {
    fill(out, width, '*');
    return;
  }
  blank_field(out, width);
  char* end = out + width;
  digits_exact(end, fraction, decimals);
  end -= decimals;
  *--end = '.';
  if (integer >> 64 != 0) {
    end = wide_digits_backward(end, integer);
  } else if (integer_digits > 0) {
    digits_exact(end, static_cast<std::uint64_t>(integer), integer_digits);
    end -= integer_digits;
  } else if (need < width) {
    *--end = '0';  // a single zero before the point when there is room
  }
  if (negative) *--end = '-';
}

std::size_t render_text(char* out, int width, std::string_view text) {
  if (width < 0) {
    std::memcpy(out, text.data(), text.size());
    return text.size();
  }
  std::size_t w = static_cast<std::size_t>(width);
  if (w >= text.size()) {
    std::memset(out, ' ', w - text.size());
    std::memcpy(out + (w - text.size()), text.data(), text.size());
  } else {
    std::memcpy(out, text.data(), w);
  }
  return w;
}

void render_free_integer(char* out, std::int32_t value) { render_integer(out, FREE_INTEGER_WIDTH, value); }

void render_free_real(char* out, float value) {
  constexpr int SIGNIFICANT = 7;
  constexpr std::uint64_t TOP = 10000000;  // 10^7
  constexpr int FIXED_FIELD = 11;          // the fixed form, then 4 blanks
  if (!std::isfinite(value)) {
    render_non_finite(out, FREE_REAL_WIDTH, value);
    return;
  }
  std::memcpy(out, "   0.000000    ", FREE_REAL_WIDTH);
  if (value == 0.0f) return;
  bool negative = value < 0.0f;
  float magnitude = std::fabs(value);
  Binary b = decompose(magnitude);
  // Decimal exponent E with 10^(E-1) <= magnitude < 10^E: first a lower bound
  // from the binary exponent (floor(log10(2) * bit length)), then corrected.
  int bits = std::bit_width(b.mantissa) - 1 + b.exponent;  // 2^bits <= magnitude
  int exp10 = ((bits * 78913) >> 18) + 1;
  uint128 scaled;
  Remainder rest;
  scale_value(magnitude, SIGNIFICANT - exp10, scaled, rest);
  if (scaled >= TOP) {
    ++exp10;
    scale_value(magnitude, SIGNIFICANT - exp10, scaled, rest);
  }
  std::uint64_t digits = static_cast<std::uint64_t>(scaled);  // below 10^7
  if (rest != Remainder::Below) ++digits;  // halfway goes away from zero
  if (digits == TOP) {
    digits = TOP / 10;
    ++exp10;
  }
  char* start;
  if (exp10 >= 0 && exp10 <= SIGNIFICANT) {
    // Fixed form: 7 - E decimals; below 1 it is "0." and 7 decimals.
    int decimals = SIGNIFICANT - exp10;
    std::uint64_t unit = POW10_64[decimals];
    char* end = out + FIXED_FIELD;
    digits_exact(end, digits % unit, decimals);
    end -= decimals;
    *--end = '.';
    if (exp10 == 0) {
      *--end = '0';
    } else {
      digits_exact(end, digits / unit, exp10);
      end -= exp10;
    }
    start = end;
  } else {
    // Exponent form: "0.ddddddd" then "E", the exponent's sign and two digits.
    char* end = out + FREE_REAL_WIDTH;
    int shown = exp10 < 0 ? -exp10 : exp10;
    digits_exact(end, static_cast<std::uint64_t>(shown), 2);
    end -= 2;
    *--end = exp10 < 0 ? '-' : '+';
    *--end = 'E';
    digits_exact(end, digits, SIGNIFICANT);
    end -= SIGNIFICANT;
    *--end = '.';
    *--end = '0';
    start = end;
  }
  if (negative) start[-1] = '-';
}

}  // namespace records
