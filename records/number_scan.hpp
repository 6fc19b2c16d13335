#pragma once
// The first stage of reading a number: a numeric token of free-form input
// scanned into its parts. The conversion (number_conversion.hpp) takes these
// parts to an integer or a single-precision real.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace records {

struct ScannedNumber {
  enum class Form { Logical, Integer, Real };
  Form form = Form::Integer;
  bool negative = false;
  bool logical_true = false;         // Form::Logical
  std::string_view whole_digits;     // mantissa digits before the point
  std::string_view fraction_digits;  // mantissa digits after the point
  std::int64_t exponent = 0;         // decimal exponent written, saturated
  // All mantissa digits as one integer, when there are at most 19 of them
  // (leading zeros included): the number is significand * 10^(exponent -
  // fraction_digits.size()). Gathered in the same pass as the parts, for the
  // conversion's short path.
  std::uint64_t significand = 0;
  bool significand_complete = true;
};

namespace scan_detail {

// Every token the plain pass below does not finish (logical values,
// exponents, anything that is no number), scanned again from its start
// (number_scan.cpp). By value, so that a reader's number never leaves its
// registers on the plain path.
struct Scan {
  ScannedNumber number;
  int failure = 0;
};
Scan scan_other(std::string_view token);

inline const char* digits(const char* p, const char* end, std::uint64_t& significand) {
  for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
    significand = significand * 10 + d;  // wraps past 19 digits, when it is not used
  return p;
}

}  // namespace scan_detail

// Scans a whole token (no separators inside). Returns 0, or the failure
// number: 59 for a character that cannot stand in a number (a letter other
// than D, E, Q; a second point; an exponent letter at the start or twice),
// 64 for a token of number characters that is not a number ("5+", "+", "1e").
//
// [sign] digits [. digits] [exponent], in one pass, the digits gathered into
// the significand on the way. Inline, so that a reader keeps the parts in
// registers; whatever this pass does not finish goes to number_scan.cpp.
inline int scan_number(std::string_view token, ScannedNumber& number) {
  const char* p = token.data();
  const char* const end = p + token.size();
  const bool negative = p != end && *p == '-';
  if (p != end && (negative || *p == '+')) ++p;
  std::uint64_t significand = 0;
  const char* const whole = p;
  p = scan_detail::digits(p, end, significand);
  const char* const whole_end = p;
  const char* fraction = p;
  const bool has_point = p != end && *p == '.';
  if (has_point) p = scan_detail::digits(fraction = p + 1, end, significand);
  const std::size_t count = static_cast<std::size_t>((whole_end - whole) + (p - fraction));
  if (count == 0 || p != end) {
    const scan_detail::Scan other = scan_detail::scan_other(token);
    number = other.number;
    return other.failure;
  }
  number.form = has_point ? ScannedNumber::Form::Real : ScannedNumber::Form::Integer;
  number.negative = negative;
  number.logical_true = false;
  number.whole_digits = std::string_view(whole, static_cast<std::size_t>(whole_end - whole));
  number.fraction_digits = std::string_view(fraction, static_cast<std::size_t>(p - fraction));
  number.exponent = 0;
  number.significand = significand;
  number.significand_complete = count <= 19;  // below 10^19 < 2^64
  return 0;
}

}  // namespace records
