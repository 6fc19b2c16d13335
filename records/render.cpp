#include "records/render.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "records/powers_of_ten.hpp"

// Every result field of a run goes through these renderings, so each has a
// short path for the fields and magnitudes the programs write: 64-bit
// integer arithmetic only (a 128-bit division is a library call), eight
// digits converted at once without a loop, the field written in whole words.
// The general paths behind them keep every other value and field exact; they
// are kept out of line so that the short paths need few registers.

namespace records {
namespace {

__extension__ typedef unsigned __int128 uint128;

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

// Eight characters in one word, the i-th in byte i (bits 8i to 8i + 7);
// put8 stores them in that order whatever the machine's byte order.
constexpr std::uint64_t BLANK_WORD = 0x2020202020202020ULL;
constexpr std::uint64_t ZERO_WORD = 0x3030303030303030ULL;

void put8(char* to, std::uint64_t chars) {
  if constexpr (std::endian::native == std::endian::big) chars = __builtin_bswap64(chars);
  std::memcpy(to, &chars, 8);
}

// The eight decimal digits of value (below 10^8) as characters, the first
// in byte 0: the value split in halves of four digits, each half in pairs,
// each pair in digits, both halves at once; no loop and no division.
std::uint64_t eight_digits(std::uint32_t value) {
  std::uint64_t x = (value / 10000) | (std::uint64_t(value % 10000) << 32);
  std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007FULL;  // v / 100 for v < 10^4
  x = hundreds | ((x - hundreds * 100) << 16);
  std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000FULL;  // v / 10 for v < 100
  x = tens | ((x - tens * 10) << 8);
  return x + ZERO_WORD;
}

// The last count (1 to 8) digits of value (below 10^count) at the end of
// the word, blanks before them.
std::uint64_t digits_after_blanks(std::uint32_t value, int count) {
  std::uint64_t leading = (std::uint64_t(1) << (8 * (8 - count))) - 1;  // bytes 0 to 7 - count
  return eight_digits(value) - (0x1010101010101010ULL & leading);       // '0' - 0x10 is a blank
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

// Magnitudes from 2^-63 up to 2^23 as mantissa * 2^-k with k from 1 to 63:
// scaled by a power of ten up to 10^12 they stay below 2^64, and the scaled
// value and its rounding come from one multiply and one shift.
struct Short {
  std::uint64_t mantissa;
  int k;
};

bool short_form(std::uint32_t bits, Short& s) {
  std::uint32_t biased = (bits >> 23) & 0xFF;
  if (biased == 0 || biased >= 150 || biased < 150 - 63) return false;
  s = {(bits & 0x7FFFFF) | 0x800000, 150 - static_cast<int>(biased)};
  return true;
}

// round(mantissa * 10^scale * 2^-k), halfway cases away from zero.
std::uint64_t scaled_rounded(Short s, int scale) {
  std::uint64_t x = s.mantissa * POW10_64[scale];
  std::uint64_t half = std::uint64_t(1) << (s.k - 1);
  return (x >> s.k) + ((x & ((half << 1) - 1)) >= half ? 1 : 0);
}

// Fw.d for widths up to 16 and up to 8 decimals of a magnitude of short
// form or zero, when it fits; false leaves the field to the general path.
bool render_fixed_short(char* out, int width, int decimals, float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  if (width > 16 || decimals > 8) return false;
  std::uint64_t scaled = 0;
  bool negative = false;
  if ((bits & 0x7FFFFFFF) != 0) {  // a zero of either sign gets no sign
    Short s;
    if (!short_form(bits, s)) return false;
    scaled = scaled_rounded(s, decimals);
    negative = (bits >> 31) != 0;
  }
  // 1 to 7 decimals with at most eight digits to show, counting the zero
  // before the point of a value below 1: all digits from one conversion,
  // the point put in between by shifts, the field in two words.
  if (width >= 9 && decimals >= 1 && decimals <= 7 && scaled < POW10_64[8]) {
    int shown = digit_count(scaled);
    if (shown < decimals + 1) shown = decimals + 1;
    if ((negative ? 1 : 0) + shown + 1 <= width) {
      // The digits in bytes 8 - shown to 7 of w, blanks before them.
      std::uint64_t w = digits_after_blanks(static_cast<std::uint32_t>(scaled), shown);
      // The field's last nine characters are w's integer bytes (0 to
      // 7 - decimals), the point, then w's fraction bytes.
      const int cut = 8 * (8 - decimals);
      const std::uint64_t integer_bytes = (w >> 8) & ((std::uint64_t(1) << (cut - 8)) - 1);
      const std::uint64_t fraction_bytes = w & ~((std::uint64_t(1) << cut) - 1);
      put8(out, BLANK_WORD);
      out[width - 9] = static_cast<char>(w & 0xFF);
      put8(out + width - 8, integer_bytes | (std::uint64_t('.') << (cut - 8)) | fraction_bytes);
      if (negative) out[width - 9 + 7 - shown] = '-';
      return true;
    }
  }
  const std::uint64_t unit = POW10_64[decimals];
  std::uint64_t integer = scaled / unit;  // below 10^8: at most 2^23 + 1
  std::uint64_t fraction = scaled % unit;
  int integer_digits = integer == 0 ? 0 : digit_count(integer);
  int need = (negative ? 1 : 0) + integer_digits + 1 + decimals;
  if (need > width) return false;
  // Laid out right to left eight characters at a time in scratch space with
  // room in front, then copied out.
  char field[24];
  put8(field + 8, BLANK_WORD);
  put8(field + 16, BLANK_WORD);
  char* end = field + sizeof field;
  if (decimals > 0) put8(end - 8, digits_after_blanks(static_cast<std::uint32_t>(fraction), decimals));
  end -= decimals;
  *--end = '.';
  if (integer_digits > 0) {
    put8(end - 8, digits_after_blanks(static_cast<std::uint32_t>(integer), integer_digits));
    end -= integer_digits;
  } else if (need < width) {
    *--end = '0';  // a single zero before the point when there is room
  }
  if (negative) *--end = '-';
  if (width >= 8) {
    std::memcpy(out, field + sizeof field - width, 8);
    std::memcpy(out + width - 8, field + sizeof field - 8, 8);
  } else {
    std::memcpy(out, field + sizeof field - width, static_cast<std::size_t>(width));
  }
  return true;
}

// Iw for every value and field.
[[gnu::noinline]] void render_integer_general(char* out, int width, std::int32_t value) {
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

// Fw.d for every value and field.
[[gnu::noinline]] void render_fixed_general(char* out, int width, int decimals, float value) {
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

constexpr int SIGNIFICANT = 7;
constexpr std::uint64_t TOP = 10000000;  // 10^7

// The free-form real field of a nonzero finite value rounded to the seven
// digits (10^6 to 10^7 - 1) of decimal exponent E: value ~ 0.digits * 10^E.
[[gnu::always_inline]] inline void lay_out_free_real(char* out, std::uint64_t digits, int exp10, bool negative) {
  std::memcpy(out, "               ", FREE_REAL_WIDTH);
  // The seven digits as characters in bytes 0 to 6.
  std::uint64_t seven = eight_digits(static_cast<std::uint32_t>(digits)) >> 8;
  if (exp10 >= 1 && exp10 <= SIGNIFICANT) {
    // Fixed form "ddd.dddd": the point after the first E digits, in
    // characters 3 to 10 of the field.
    int cut = 8 * exp10;
    std::uint64_t integer_part = seven & ((std::uint64_t(1) << cut) - 1);
    std::uint64_t fraction_part = (seven >> cut) << cut << 8;
    put8(out + 3, integer_part | (std::uint64_t('.') << cut) | fraction_part);
    if (negative) out[2] = '-';
    return;
  }
  // "0." and the seven digits in characters 2 to 10, then blanks (fixed form
  // below 1) or "E", the exponent's sign and two digits.
  put8(out + 4, seven | (BLANK_WORD & 0xFF00000000000000ULL));
  out[2] = '0';
  out[3] = '.';
  if (exp10 != 0) {
    int shown = exp10 < 0 ? -exp10 : exp10;
    out[11] = 'E';
    out[12] = exp10 < 0 ? '-' : '+';
    out[13] = static_cast<char>('0' + shown / 10);
    out[14] = static_cast<char>('0' + shown % 10);
  }
  if (negative) out[1] = '-';
}

// Decimal exponent E with 10^(E-1) <= magnitude < 10^E, or one less: a lower
// bound from the binary exponent, floor(log10(2) * bit length) + 1.
int exponent_estimate(Binary b) {
  int bits = std::bit_width(b.mantissa) - 1 + b.exponent;  // 2^bits <= magnitude
  return ((bits * 78913) >> 18) + 1;
}

// Every value: zero, non-finite and the magnitudes outside the short form.
[[gnu::noinline]] void render_free_real_general(char* out, float value) {
  if (!std::isfinite(value)) {
    render_non_finite(out, FREE_REAL_WIDTH, value);
    return;
  }
  if (value == 0.0f) {
    std::memcpy(out, "   0.000000    ", FREE_REAL_WIDTH);
    return;
  }
  float magnitude = std::fabs(value);
  int exp10 = exponent_estimate(decompose(magnitude));
  std::uint64_t digits;
  Remainder rest;
  auto scale = [&] {
    uint128 wide;
    scale_value(magnitude, SIGNIFICANT - exp10, wide, rest);
    digits = wide >= TOP ? TOP : static_cast<std::uint64_t>(wide);  // only compared with TOP then
  };
  scale();
  if (digits >= TOP) {
    ++exp10;
    scale();
  }
  if (rest != Remainder::Below) ++digits;  // halfway goes away from zero
  if (digits == TOP) {
    digits = TOP / 10;
    ++exp10;
  }
  lay_out_free_real(out, digits, exp10, value < 0.0f);
}

}  // namespace

void render_integer(char* out, int width, std::int32_t value) {
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  if (width >= 9 && width <= 16 && magnitude < 100) {
    // One or two digits (counts, numbers of bars and nodes): blanks, then
    // the digits from the table of pairs and the sign before them.
    put8(out, BLANK_WORD);
    put8(out + width - 8, BLANK_WORD);
    char* end = out + width;
    std::memcpy(end - 2, DIGIT_PAIRS + 2 * magnitude, 2);
    int digits = 2;
    if (magnitude < 10) {
      end[-2] = ' ';
      digits = 1;
    }
    if (value < 0) end[-1 - digits] = '-';
    return;
  }
  if (width >= 9 && width <= 16 && magnitude < 10000000) {
    // Up to seven digits and a sign: blanks, then the number in the field's
    // last eight bytes.
    int digits = digit_count(magnitude);
    std::uint64_t last = digits_after_blanks(magnitude, digits);
    if (value < 0) last += std::uint64_t('-' - ' ') << (8 * (7 - digits));
    put8(out, BLANK_WORD);
    put8(out + width - 8, last);
    return;
  }
  render_integer_general(out, width, value);
}

// Kept out of line: inlined into RenderedFields::fill it would make every
// memo lookup save and restore the registers of the whole rendering.
[[gnu::noinline]] void render_fixed(char* out, int width, int decimals, float value) {
  if (!render_fixed_short(out, width, decimals, value)) render_fixed_general(out, width, decimals, value);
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

void render_free_real(char* out, float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  Short s;
  if (short_form(bits, s)) {
    // Magnitudes from 2^-63 to 2^23 with E from -5 on: the seven digits
    // from one multiply and shift. floor(magnitude * 10^(7 - E)) >= 10^7
    // tells that E is one more; the scale is then one less, still at least 0.
    // The mantissa has 24 bits, so 2^(23 - k) <= magnitude.
    int exp10 = (((23 - s.k) * 78913) >> 18) + 1;
    if (SIGNIFICANT - exp10 <= 12) {
      std::uint64_t x = s.mantissa * POW10_64[SIGNIFICANT - exp10];
      if (x >> s.k >= TOP) {
        ++exp10;
        x = s.mantissa * POW10_64[SIGNIFICANT - exp10];
      }
      // Rounded, halfway away from zero: x + 2^(k-1) stays below 2^64, as
      // k is at most 44 here.
      std::uint64_t digits = (x + (std::uint64_t(1) << (s.k - 1))) >> s.k;
      if (digits == TOP) {
        digits = TOP / 10;
        ++exp10;
      }
      lay_out_free_real(out, digits, exp10, (bits >> 31) != 0);
      return;
    }
  }
  render_free_real_general(out, value);
}

const RenderedFields::Slot& RenderedFields::fill(unsigned slot, float value) {
  Slot& s = slots_[slot];
  if (decimals_ < 0) render_free_real(s.text, value);
  else render_fixed(s.text, width_, decimals_, value);
  s.bits = std::bit_cast<std::uint32_t>(value);
  filled_ |= 1u << slot;
  return s;
}

}  // namespace records
