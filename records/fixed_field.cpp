// Fixed-point fields (Fw.d): the exact stored value brought to d decimals,
// halfway cases away from zero.
//
// A short path covers the fields and magnitudes the programs write with
// 64-bit integer arithmetic only and the field laid out in whole words; the
// general path behind it keeps every other value and field exact. It is kept
// out of line so that the short path needs few registers.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "records/exact_scaling.hpp"
#include "records/render.hpp"
#include "records/render_digits.hpp"

namespace records {
namespace {

using namespace digits;

// The layout of a short field for each number of decimals d from 1 to 7, as
// masks over the word of its last eight characters: bytes 0 to 6 - d are
// integer digits, byte 7 - d the point, the rest the decimals.
struct ShortLayout {
  std::uint64_t integer_bytes;  // bytes 0 to 6 - d
  std::uint64_t point;          // '.' in byte 7 - d
  std::uint64_t last_integer;   // in the word of all eight digits: the digit before the point, byte 7 - d
};
constexpr auto SHORT_LAYOUTS = [] {
  std::array<ShortLayout, 8> t{};
  for (int d = 1; d <= 7; ++d) {
    const std::uint64_t byte = std::uint64_t(1) << (8 * (7 - d));
    t[d] = {byte - 1, '.' * byte, byte};
  }
  return t;
}();

// Zeros before the first digit shown become blanks: for n leading bytes,
// what turns their '0' into ' ' ('0' - 0x10).
constexpr auto LEADING_BLANKS = [] {
  std::array<std::uint64_t, 8> t{};
  for (int n = 0; n < 8; ++n) t[n] = 0x1010101010101010ULL & ((std::uint64_t(1) << (8 * n)) - 1);
  return t;
}();

// The same fields for a rounded value of more than eight digits (below
// 2^23 * 10^7 + 1): the integer part, below 10^8, and the decimals each
// converted in one word; false when they do not fit.
bool render_fixed_wider(char* out, int width, int decimals, std::uint64_t scaled, bool negative) {
  const std::uint64_t unit = POW10_64[decimals];
  const auto integer = static_cast<std::uint32_t>(scaled / unit);  // at least 1: scaled >= 10^8 > unit
  const auto fraction = static_cast<std::uint32_t>(scaled % unit);
  const int integer_digits = count(integer);
  if ((negative ? 1 : 0) + integer_digits + 1 + decimals > width) return false;
  // Right to left: the decimals, the point, the integer digits after
  // blanks, the sign.
  char field[24];
  put8(field + 8, BLANK_WORD);
  put8(field + 16, eight_digits(fraction));
  char* end = field + sizeof field - decimals;
  *--end = '.';
  put8(end - 8, digits_after_blanks(integer, integer_digits));
  if (negative) end[-1 - integer_digits] = '-';
  std::memcpy(out, field + sizeof field - width, 8);  // width >= 10: from byte 8 on
  std::memcpy(out + width - 8, field + sizeof field - 8, 8);
  return true;
}

// The fields the programs write: widths of 10 to 16 characters with 1 to 7
// decimals, values of magnitude 2^-63 up to 2^23 or zero. Such a magnitude
// is mantissa * 2^-k with k from 1 to 63; times 10^decimals it stays below
// 2^51, so one multiply and shift give it rounded to the decimals. When that
// has at most eight digits (the magnitudes below 10^(8 - decimals)), sign,
// digits and point take at most 10 characters: the field always fits, and
// it is laid out in two words. False leaves the field to the general path.
bool render_fixed_short(char* out, int width, int decimals, float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  if (static_cast<unsigned>(width - 10) > 6 || static_cast<unsigned>(decimals - 1) > 6) return false;
  const std::uint32_t magnitude_bits = bits & 0x7FFFFFFF;
  std::uint64_t scaled = 0;
  if (magnitude_bits != 0) {
    const std::uint32_t biased = magnitude_bits >> 23;
    if (biased - (150 - 63) > 62) return false;  // biased from 87 to 149
    const int k = 150 - static_cast<int>(biased);
    const std::uint64_t x = std::uint64_t((magnitude_bits & 0x7FFFFF) | 0x800000) * POW10_64[decimals];
    scaled = ((x >> (k - 1)) + 1) >> 1;  // floor(x / 2^k + 1/2): halfway goes away from zero
    if (scaled >= POW10_64[8]) return render_fixed_wider(out, width, decimals, scaled, (bits >> 31) != 0);
  }
  // The eight digits in bytes 0 to 7 of a word: the integer digits in bytes
  // 0 to 7 - decimals, the decimals after them. Zeros before the first digit
  // shown (at the latest the one before the point) become blanks.
  std::uint64_t w = eight_digits_grouped(static_cast<std::uint32_t>(scaled));
  const ShortLayout& layout = SHORT_LAYOUTS[decimals];
  const int first = std::countr_zero((w - ZERO_WORD) | layout.last_integer) >> 3;
  w -= LEADING_BLANKS[first];
  // The field's last nine characters: byte 0 of w, then the point put in
  // between the integer and fraction bytes of the rest.
  const std::uint64_t rest = w >> 8;
  put8(out, BLANK_WORD);
  out[width - 9] = static_cast<char>(w);
  put8(out + width - 8, (rest & layout.integer_bytes) | layout.point | (rest & ~layout.integer_bytes) << 8);
  // A zero of either sign gets no sign; a value that rounds to zero keeps it.
  if ((bits >> 31) != 0 && magnitude_bits != 0) out[width - 10 + first] = '-';
  return true;
}

// The digits of a two-word value, nine at a time from the right.
int wide_count(Wide value) {
  int n = 0;
  for (; !value.fits_64(); n += 9) value.divide(1000000000u);
  return n + count(value.low);
}

char* wide_digits(char* end, Wide value) {
  for (; !value.fits_64(); end -= 9) last_digits(end, value.divide(1000000000u), 9);
  return all_digits(end, value.low);
}

// Fw.d for every value and field.
[[gnu::noinline]] void render_fixed_general(char* out, int width, int decimals, float value) {
  if (!std::isfinite(value)) {
    non_finite(out, width, value);
    return;
  }
  bool negative = value < 0.0f;  // a zero of either sign gets no sign
  float magnitude = std::fabs(value);
  Wide scaled;
  if (magnitude != 0.0f) {
    // A magnitude of 2^64 or more has at least 20 integer digits and no
    // fraction: it fits only a very wide field.
    Binary b = decompose(magnitude);
    if (b.exponent > 63 - 23) {
      Wide integer = Wide(b.mantissa) << b.exponent;  // below 2^128 for every float
      int need = wide_count(integer) + 1 + decimals + (negative ? 1 : 0);
      if (need > width) {
        fill(out, width, '*');
        return;
      }
      char* end = out + width;
      fill(end - decimals, decimals, '0');
      end -= decimals;
      *--end = '.';
      char* start = wide_digits(end, integer);
      if (negative) *--start = '-';
      fill(out, static_cast<int>(start - out), ' ');
      return;
    }
    // Below 2^64 with at most 19 decimals: the scaled value stays below 2^128.
    Scaled s = scale_exactly(magnitude, decimals);
    scaled = s.quotient;
    if (s.rest != Remainder::Below) scaled = scaled + Wide(1);  // halfway goes away from zero
  }
  WideDivision parts = divide_by_pow10(scaled, decimals);
  const Wide integer = parts.quotient;
  const std::uint64_t fraction = parts.remainder.low;  // below 10^19
  const int integer_digits = integer == Wide() ? 0 : wide_count(integer);
  int need = (negative ? 1 : 0) + integer_digits + 1 + decimals;
  if (need > width) {
    fill(out, width, '*');
    return;
  }
  blank_field(out, width);
  char* end = out + width;
  last_digits(end, fraction, decimals);
  end -= decimals;
  *--end = '.';
  if (integer_digits > 0) {
    end = wide_digits(end, integer);
  } else if (need < width) {
    *--end = '0';  // a single zero before the point when there is room
  }
  if (negative) *--end = '-';
}

}  // namespace

void render_fixed(char* out, FixedField field, float value) {
  if (!render_fixed_short(out, field.width(), field.decimals(), value))
    render_fixed_general(out, field.width(), field.decimals(), value);
}

}  // namespace records
