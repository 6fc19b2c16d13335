// Fixed-point fields (Fw.d): the exact stored value brought to d decimals,
// halfway cases away from zero.
//
// A short path covers the fields and magnitudes the programs write with
// 64-bit integer arithmetic only and the field laid out in whole words; the
// general path behind it keeps every other value and field exact. It is kept
// out of line so that the short path needs few registers.
#include <bit>
#include <cmath>
#include <cstring>

#include "records/exact_scaling.hpp"
#include "records/render.hpp"
#include "records/render_digits.hpp"

namespace records {
namespace {

using namespace digits;

// The fields the programs write: widths of 10 to 16 characters with 1 to 7
// decimals, values of magnitude 2^-63 up to 2^23 or zero. Such a magnitude
// is mantissa * 2^-k with k from 1 to 63; times 10^decimals it stays below
// 2^51, so one multiply, add and shift give it rounded to the decimals.
// When that has at most eight digits (the magnitudes below 10^(8 -
// decimals)), sign, digits and point take at most 10 characters: the field
// always fits, and it is laid out in two words. False leaves the field to
// the general path.
bool render_fixed_short(char* out, int width, int decimals, float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  if (width < 10 || width > 16 || decimals < 1 || decimals > 7) return false;
  const std::uint32_t magnitude_bits = bits & 0x7FFFFFFF;
  std::uint64_t scaled = 0;
  if (magnitude_bits != 0) {
    const std::uint32_t biased = magnitude_bits >> 23;
    if (biased - (150 - 63) > 62) return false;  // biased from 87 to 149
    const int k = 150 - static_cast<int>(biased);
    const std::uint64_t x = std::uint64_t((magnitude_bits & 0x7FFFFF) | 0x800000) * POW10_64[decimals];
    scaled = (x + (std::uint64_t(1) << (k - 1))) >> k;  // halfway goes away from zero
    if (scaled >= POW10_64[8]) return false;
  }
  // The eight digits in bytes 0 to 7 of a word: the integer digits in bytes
  // 0 to 7 - decimals, the fraction's after them. Zeros before the first
  // digit shown (at the latest the one before the point) become blanks.
  std::uint64_t w = eight_digits(static_cast<std::uint32_t>(scaled));
  const std::uint64_t values = (w - ZERO_WORD) | (std::uint64_t(1) << (8 * (7 - decimals)));
  const int first = std::countr_zero(values) >> 3;  // byte of the first digit shown
  w -= 0x1010101010101010ULL & ((std::uint64_t(1) << (8 * first)) - 1);  // '0' - 0x10 is a blank
  // The field's last nine characters: byte 0 of w, then the point put in
  // between the integer and fraction bytes.
  const int cut = 8 * (8 - decimals);
  const std::uint64_t integer_bytes = (w >> 8) & ((std::uint64_t(1) << (cut - 8)) - 1);
  const std::uint64_t fraction_bytes = w & ~((std::uint64_t(1) << cut) - 1);
  put8(out, BLANK_WORD);
  out[width - 9] = static_cast<char>(w);
  put8(out + width - 8, integer_bytes | (std::uint64_t('.') << (cut - 8)) | fraction_bytes);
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

// Kept out of line: inlined into a field memo it would make every lookup
// save and restore the registers of the whole rendering.
[[gnu::noinline]] void render_fixed(char* out, FixedField field, float value) {
  if (!render_fixed_short(out, field.width(), field.decimals(), value))
    render_fixed_general(out, field.width(), field.decimals(), value);
}

}  // namespace records
