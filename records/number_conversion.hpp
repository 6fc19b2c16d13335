#pragma once
// The second stage of reading a number: a scanned number converted exactly
// to an item's kind, the result and the failure together as a value.
#include <cstdint>

#include "records/io_failure.hpp"
#include "records/number_scan.hpp"
#include "records/powers_of_ten.hpp"

namespace structural::records {

// The single-precision number nearest to the scanned value; 64 when the
// magnitude is beyond the single-precision range. A magnitude below the
// smallest subnormal number gives zero.
Outcome<float> convert_real(const ScannedNumber& number);

// A 32-bit integer: an integer form must lie in range; a form with a point or
// an exponent is converted as a double-precision real and truncated toward
// zero; 64 when the result is out of range.
Outcome<std::int32_t> convert_integer(const ScannedNumber& number);

namespace conversion_detail {

// The numbers the short paths below leave (number_conversion.cpp). By
// value, so that the number of a plain value never has to be in memory.
Outcome<float> convert_real_exactly(ScannedNumber number);
Outcome<std::int32_t> convert_integer_exactly(ScannedNumber number);

// Short numbers, as every input of this system writes them: a significand
// of at most 7 digits (after trailing zeros) and a power of ten from -10 to
// 10 are both exact single-precision numbers, so one single-precision
// multiply or divide gives the correctly rounded value, the same as the
// exact conversion. False for every other number. The division comes
// first, and with one test: a plain number (no exponent) of at most 7
// digits and 10 decimals is its significand divided by 10^decimals, zero
// and 10^0 included.
inline bool convert_short(const ScannedNumber& n, float& magnitude) {
  if (!n.significand_complete) return false;
  std::uint64_t digits = n.significand;
  // value = digits / 10^decimals
  std::int64_t decimals = static_cast<std::int64_t>(n.fraction_digits.size()) - n.exponent;
  if (digits >= POW10_64[7]) {
    for (; digits % 10 == 0; digits /= 10) --decimals;
    if (digits >= POW10_64[7]) return false;
  }
  const float d = static_cast<float>(static_cast<std::uint32_t>(digits));
  if (static_cast<std::uint64_t>(decimals) <= 10) {
    magnitude = d / POW10_FLOAT[decimals];
  } else if (static_cast<std::uint64_t>(-decimals) <= 10) {
    magnitude = d * POW10_FLOAT[-decimals];
  } else {
    return false;
  }
  return true;
}

// Plain integers in range, the integer's own digits. False for every other
// number.
inline bool convert_short_integer(const ScannedNumber& n, std::int32_t& value) {
  if (n.form != ScannedNumber::Form::Integer || !n.significand_complete || n.significand > 2147483647u) return false;
  const auto magnitude = static_cast<std::int32_t>(n.significand);
  value = n.negative ? -magnitude : magnitude;
  return true;
}

}  // namespace conversion_detail

// Inline, so that a reader goes from the token to the item in registers.
inline Outcome<float> convert_real(const ScannedNumber& number) {
  float magnitude;
  if (number.form != ScannedNumber::Form::Logical && conversion_detail::convert_short(number, magnitude))
    return {number.negative ? -magnitude : magnitude, 0};
  return conversion_detail::convert_real_exactly(number);
}

inline Outcome<std::int32_t> convert_integer(const ScannedNumber& number) {
  std::int32_t value;
  if (conversion_detail::convert_short_integer(number, value)) return {value, 0};
  return conversion_detail::convert_integer_exactly(number);
}

}  // namespace structural::records
