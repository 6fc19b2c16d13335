#pragma once
// The first stage of reading a number: a numeric token of free-form input
// scanned into its parts. The conversion (number_conversion.hpp) takes these
// parts to an integer or a single-precision real.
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
  // All mantissa digits as one integer, when they fit (at most 19 digits from
  // the first nonzero one): the number is significand * 10^(exponent -
  // fraction_digits.size()). Gathered in the same pass as the parts, for the
  // conversion's short path.
  std::uint64_t significand = 0;
  bool significand_complete = true;
};

// Scans a whole token (no separators inside). Returns 0, or the failure
// number: 59 for a character that cannot stand in a number (a letter other
// than D, E, Q; a second point; an exponent letter at the start or twice),
// 64 for a token of number characters that is not a number ("5+", "+", "1e").
int scan_number(std::string_view token, ScannedNumber& number);

}  // namespace records
