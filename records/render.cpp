#include "records/render.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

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

// Writes the decimal digits of value right to left ending just before end;
// returns the start of the digits.
char* digits_backward(char* end, uint128 value) {
  do {
    *--end = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return end;
}

int digit_count(uint128 value) {
  int n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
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

// floor(mantissa * 2^exponent * 10^scale) and how the rest compares with one
// half, exactly, when 128-bit integers suffice; false when they do not.
bool scale_exact(Binary b, int scale, uint128& quotient, Remainder& rest) {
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

void scale_value(float magnitude, int scale, uint128& quotient, Remainder& rest) {
  if (!scale_exact(decompose(magnitude), scale, quotient, rest)) scale_by_digits(magnitude, scale, quotient, rest);
}

}  // namespace

void render_integer(char* out, int width, std::int32_t value) {
  char digits[12];
  char* end = digits + sizeof digits;
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char* start = digits_backward(end, magnitude);
  if (value < 0) *--start = '-';
  int length = static_cast<int>(end - start);
  if (length > width) {
    fill(out, width, '*');
    return;
  }
  fill(out, width - length, ' ');
  std::memcpy(out + width - length, start, static_cast<std::size_t>(length));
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
      int need = digit_count(integer) + 1 + decimals + (negative ? 1 : 0);
      if (need > width) {
        fill(out, width, '*');
        return;
      }
      char* end = out + width;
      fill(end - decimals, decimals, '0');
      end -= decimals;
      *--end = '.';
      char* start = digits_backward(end, integer);
      if (negative) *--start = '-';
      fill(out, static_cast<int>(start - out), ' ');
      return;
    }
    Remainder rest;
    scale_value(magnitude, decimals, scaled, rest);
    if (rest != Remainder::Below) ++scaled;  // halfway goes away from zero
  }
  uint128 unit = POW10_64[decimals];
  uint128 integer = scaled / unit;
  std::uint64_t fraction = static_cast<std::uint64_t>(scaled % unit);
  int integer_digits = integer == 0 ? 0 : digit_count(integer);
  int need = (negative ? 1 : 0) + integer_digits + 1 + decimals;
  if (need > width) {
    fill(out, width, '*');
    return;
  }
  char* end = out + width;
  for (int i = 0; i < decimals; ++i) {
    *--end = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  *--end = '.';
  char* start = end;
  if (integer_digits > 0) {
    start = digits_backward(end, integer);
  } else if (need < width) {
    *--start = '0';  // a single zero before the point when there is room
  }
  if (negative) *--start = '-';
  fill(out, static_cast<int>(start - out), ' ');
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
  if (!std::isfinite(value)) {
    render_non_finite(out, FREE_REAL_WIDTH, value);
    return;
  }
  if (value == 0.0f) {
    std::memcpy(out, "   0.000000    ", FREE_REAL_WIDTH);
    return;
  }
  bool negative = value < 0.0f;
  float magnitude = std::fabs(value);
  Binary b = decompose(magnitude);
  // Decimal exponent E with 10^(E-1) <= magnitude < 10^E: first a lower bound
  // from the binary exponent (floor(log10(2) * bit length)), then corrected.
  int bits = std::bit_width(b.mantissa) - 1 + b.exponent;  // 2^bits <= magnitude
  int exp10 = ((bits * 78913) >> 18) + 1;
  uint128 digits;
  Remainder rest;
  scale_value(magnitude, SIGNIFICANT - exp10, digits, rest);
  if (digits >= TOP) {
    ++exp10;
    scale_value(magnitude, SIGNIFICANT - exp10, digits, rest);
  }
  if (rest != Remainder::Below) ++digits;  // halfway goes away from zero
  if (digits == TOP) {
    digits = TOP / 10;
    ++exp10;
  }
  char text[FREE_REAL_WIDTH + 1];
  char* end = text + sizeof text;
  char* start;
  int field;
  if (exp10 >= 0 && exp10 <= SIGNIFICANT) {
    // Fixed form: 7 - E decimals; below 1 it is "0." and 7 decimals.
    int decimals = SIGNIFICANT - exp10;
    std::uint64_t d = static_cast<std::uint64_t>(digits);
    for (int i = 0; i < decimals; ++i) {
      *--end = static_cast<char>('0' + d % 10);
      d /= 10;
    }
    *--end = '.';
    start = d == 0 ? end : digits_backward(end, d);
    if (d == 0) *--start = '0';
    field = 11;
  } else {
    // Exponent form: "0.ddddddd" then "E", the exponent's sign and two digits.
    int shown = exp10 < 0 ? -exp10 : exp10;
    *--end = static_cast<char>('0' + shown % 10);
    *--end = static_cast<char>('0' + shown / 10);
    *--end = exp10 < 0 ? '-' : '+';
    *--end = 'E';
    std::uint64_t d = static_cast<std::uint64_t>(digits);
    for (int i = 0; i < SIGNIFICANT; ++i) {
      *--end = static_cast<char>('0' + d % 10);
      d /= 10;
    }
    *--end = '.';
    *--end = '0';
    start = end;
    field = FREE_REAL_WIDTH;
  }
  if (negative) *--start = '-';
  int length = static_cast<int>(text + sizeof text - start);
  fill(out, field - length, ' ');
  std::memcpy(out + field - length, start, static_cast<std::size_t>(length));
  fill(out + field, FREE_REAL_WIDTH - field, ' ');
}

}  // namespace records
