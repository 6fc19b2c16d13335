#pragma once
// What the field renderings share: decimal digits written right to left or
// eight at a time in one word, blanks and fills, the parts of a float, and
// the texts of NaN and the infinities. Internal to the record layer.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "records/powers_of_ten.hpp"

namespace structural::records::digits {

// "00" to "99".
inline constexpr char PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void fill(char* out, int count, char c) {
  if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

// Blanks over a whole field, which is then written from the right. Fields of
// 8 to 16 characters (all that this system writes) take two 8-byte stores.
inline void blank_field(char* out, int width) {
  constexpr char BLANKS[] = "        ";
  if (width >= 8 && width <= 16) {
    std::memcpy(out, BLANKS, 8);
    std::memcpy(out + width - 8, BLANKS, 8);
  } else {
    fill(out, width, ' ');
  }
}

// How many decimal digits value has (zero has one).
inline int count(std::uint64_t value) {
  // floor(log10(2) * bit width) is the count or one less.
  value |= 1;  // zero has one digit; no other count changes
  int t = (std::bit_width(value) * 1233) >> 12;
  return t + (value >= POW10_64[t] ? 1 : 0);
}

// The last n decimal digits of value (leading zeros included), right to
// left ending just before end; the digits of value beyond them are dropped.
inline void last_digits(char* end, std::uint64_t value, int n) {
  for (; n >= 2; n -= 2) {
    std::uint64_t pair = value % 100;
    value /= 100;
    end -= 2;
    std::memcpy(end, PAIRS + 2 * pair, 2);
  }
  if (n == 1) end[-1] = static_cast<char>('0' + value % 10);
}

// All decimal digits of value right to left ending just before end; returns
// the start of the digits.
inline char* all_digits(char* end, std::uint64_t value) {
  int n = count(value);
  last_digits(end, value, n);
  return end - n;
}

// Eight characters in one word, the i-th in byte i (bits 8i to 8i + 7);
// put8 stores them in that order whatever the machine's byte order.
inline constexpr std::uint64_t BLANK_WORD = 0x2020202020202020ULL;
inline constexpr std::uint64_t ZERO_WORD = 0x3030303030303030ULL;

inline void put8(char* to, std::uint64_t chars) {
  if constexpr (std::endian::native == std::endian::big) chars = __builtin_bswap64(chars);
  std::memcpy(to, &chars, 8);
}

// The eight decimal digits of value (below 10^8) as characters, the first
// in byte 0: the value split in halves of four digits, each half in pairs,
// each pair in digits, both halves at once; no loop and no division.
inline std::uint64_t eight_digits(std::uint32_t value) {
  std::uint64_t x = (value / 10000) | (std::uint64_t(value % 10000) << 32);
  std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007FULL;  // v / 100 for v < 10^4
  x = hundreds | ((x - hundreds * 100) << 16);
  std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000FULL;  // v / 10 for v < 100
  x = tens | ((x - tens * 10) << 8);
  return x + ZERO_WORD;
}

// The three digit characters of each number from 0 to 999 in bytes 0 to 2,
// and the two of each from 0 to 99 in bytes 0 and 1.
inline constexpr auto TRIPLE_WORDS = [] {
  std::array<std::uint32_t, 1000> t{};
  for (std::uint32_t n = 0; n < 1000; ++n)
    t[n] = ('0' + n / 100) | (('0' + n / 10 % 10) << 8) | (('0' + n % 10) << 16);
  return t;
}();
inline constexpr auto PAIR_WORDS = [] {
  std::array<std::uint16_t, 100> t{};
  for (std::uint32_t n = 0; n < 100; ++n) t[n] = static_cast<std::uint16_t>(('0' + n / 10) | (('0' + n % 10) << 8));
  return t;
}();

// The seven decimal digits of value (below 10^7) in bytes 0 to 6: the first
// digit, then two groups of three from the table.
inline std::uint64_t seven_digits(std::uint32_t value) {
  const std::uint32_t first = value / 1000000;
  const std::uint32_t rest = value - first * 1000000;
  const std::uint32_t middle = rest / 1000;
  return (first + '0') | (std::uint64_t(TRIPLE_WORDS[middle]) << 8) |
         (std::uint64_t(TRIPLE_WORDS[rest - middle * 1000]) << 32);
}

// The eight decimal digits of value (below 10^8) in bytes 0 to 7: a pair,
// then two groups of three.
inline std::uint64_t eight_digits_grouped(std::uint32_t value) {
  const std::uint32_t first = value / 1000000;
  const std::uint32_t rest = value - first * 1000000;
  const std::uint32_t middle = rest / 1000;
  return PAIR_WORDS[first] | (std::uint64_t(TRIPLE_WORDS[middle]) << 16) |
         (std::uint64_t(TRIPLE_WORDS[rest - middle * 1000]) << 40);
}

// The last n (1 to 8) digits of value (below 10^n) at the end of the word,
// blanks before them.
inline std::uint64_t digits_after_blanks(std::uint32_t value, int n) {
  std::uint64_t leading = (std::uint64_t(1) << (8 * (8 - n))) - 1;   // bytes 0 to 7 - n
  return eight_digits(value) - (0x1010101010101010ULL & leading);  // '0' - 0x10 is a blank
}

// A finite, nonzero single-precision magnitude as mantissa * 2^exponent,
// mantissa below 2^24.
struct Binary {
  std::uint32_t mantissa;
  int exponent;
};

inline Binary decompose(float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  std::uint32_t biased = (bits >> 23) & 0xFF;
  std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0) return {fraction, -149};
  return {fraction | 0x800000, static_cast<int>(biased) - 150};
}

// NaN and infinities: one blank, the word, blanks to the width; asterisks
// when even the word does not fit.
inline void non_finite(char* out, int width, float value) {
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

}  // namespace structural::records::digits
