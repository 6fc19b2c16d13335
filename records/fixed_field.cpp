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
    int shown = count(scaled);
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
  int integer_digits = integer == 0 ? 0 : count(integer);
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
