#pragma once
// Numeric tokens of free-form input: the scan into parts, then the exact
// conversion of those parts into an integer or a single-precision real.
#include <cstdint>
#include <string_view>

namespace records {

struct ScannedNumber {
  enum class Form { Logical, Integer, Real };
  Form form = Form::Integer;
  bool negative = false;
  bool logical_true = false;       // Form::Logical
  std::string_view whole_digits;   // mantissa digits before the point
  std::string_view fraction_digits;  // mantissa digits after the point
  std::int64_t exponent = 0;       // decimal exponent written, saturated
};

// Scans a whole token (no separators inside). Returns 0, or the failure
// number: 59 for a character that cannot stand in a number (a letter other
// than D, E, Q; a second point; an exponent letter at the start or twice),
// 64 for a token of number characters that is not a number ("5+", "+", "1e").
int scan_number(std::string_view token, ScannedNumber& number);

// The single-precision number nearest to the scanned value. Returns 0, or 64
// when the magnitude is beyond the single-precision range; a magnitude below
// the smallest subnormal number gives zero.
int convert_real(const ScannedNumber& number, float& value);

// A 32-bit integer: an integer form must lie in range; a form with a point or
// an exponent is converted as a double-precision real and truncated toward
// zero. Returns 0 or 64.
int convert_integer(const ScannedNumber& number, std::int32_t& value);

}  // namespace records
