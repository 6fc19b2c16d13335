// Fixed-point fields (Fw.d): the exact stored value brought to d decimals,
// halfway cases away from zero.
//
// A short path (fixed_field_short.hpp) covers the fields and magnitudes the
// programs write with 64-bit integer arithmetic only and the field laid out
// in whole words; the paths here behind it keep every other value and field
// exact. They are kept out of line so that the short path needs few
// registers, wherever it is inlined.
#include <cmath>
#include <cstring>

#include "records/exact_scaling.hpp"
#include "records/fixed_field_short.hpp"
#include "records/render.hpp"
#include "records/render_digits.hpp"

namespace structural::records {

using namespace digits;

// The integer part is below 10^8 here: scaled is below 2^23 * 10^7 + 1.
[[gnu::noinline]] bool fixed::render_wider(char* out, int width, int decimals, std::uint64_t scaled,
                                           bool negative) {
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

namespace {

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

}  // namespace

[[gnu::noinline]] void fixed::render_general(char* out, int width, int decimals, float value) {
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

void render_fixed(char* out, FixedField field, float value) {
  if (!fixed::render_short(out, field.width(), field.decimals(), value))
    fixed::render_general(out, field.width(), field.decimals(), value);
}

}  // namespace structural::records
