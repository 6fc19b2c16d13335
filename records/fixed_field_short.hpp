#pragma once
// The short path of the fixed-point field (Fw.d), inline: a field whose
// width and decimals are known when compiled (FixedFieldOf) renders with them
// as constants, its checks and table look-ups settled by the compiler, and
// render_fixed (fixed_field.cpp) runs the same code for any field. The paths
// behind it stay out of line in fixed_field.cpp. Internal to the record layer.
#include <array>
#include <bit>
#include <cstdint>

#include "records/powers_of_ten.hpp"
#include "records/render_digits.hpp"

namespace structural::records::fixed {

// The same fields for a rounded value of more than eight digits (below
// 2^23 * 10^7 + 1): the integer part and the decimals each converted in one
// word; false when they do not fit.
bool render_wider(char* out, int width, int decimals, std::uint64_t scaled, bool negative);

// Fw.d for every value and field.
void render_general(char* out, int width, int decimals, float value);

// The layout of a short field for each number of decimals d from 1 to 7, as
// masks over the word of its last eight characters: bytes 0 to 6 - d are
// integer digits, byte 7 - d the point, the rest the decimals.
struct ShortLayout {
  std::uint64_t integer_bytes;  // bytes 0 to 6 - d
  std::uint64_t point;          // '.' in byte 7 - d
  std::uint64_t last_integer;   // in the word of all eight digits: the digit before the point, byte 7 - d
};
inline constexpr auto SHORT_LAYOUTS = [] {
  std::array<ShortLayout, 8> t{};
  for (int d = 1; d <= 7; ++d) {
    const std::uint64_t byte = std::uint64_t(1) << (8 * (7 - d));
    t[d] = {byte - 1, '.' * byte, byte};
  }
  return t;
}();

// Zeros before the first digit shown become blanks: for n leading bytes,
// what turns their '0' into ' ' ('0' - 0x10).
inline constexpr auto LEADING_BLANKS = [] {
  std::array<std::uint64_t, 8> t{};
  for (int n = 0; n < 8; ++n) t[n] = 0x1010101010101010ULL & ((std::uint64_t(1) << (8 * n)) - 1);
  return t;
}();

// The fields the programs write: widths of 10 to 16 characters with 1 to 7
// decimals, values of magnitude 2^-63 up to 2^23 or zero. Such a magnitude
// is mantissa * 2^-k with k from 1 to 63; times 10^decimals it stays below
// 2^51, so one multiply and shift give it rounded to the decimals. When that
// has at most eight digits (the magnitudes below 10^(8 - decimals)), sign,
// digits and point take at most 10 characters: the field always fits, and
// it is laid out in two words. False leaves the field to the general path.
[[gnu::always_inline]] inline bool render_short(char* out, int width, int decimals, float value) {
  using namespace digits;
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
    if (scaled >= POW10_64[8]) return render_wider(out, width, decimals, scaled, (bits >> 31) != 0);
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

}  // namespace structural::records::fixed
