#include "records/number_conversion.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "records/decimal_to_binary.hpp"
#include "records/io_failure.hpp"
#include "records/powers_of_ten.hpp"

// The numbers the short paths in the header leave: logical values, long or
// large mantissas and powers of ten, and integers out of range, through the
// exact decimal conversion.

namespace structural::records {
namespace {

// The significant digits of the mantissa and the power of ten of its last
// one: value = digits * 10^last_power.
struct Decimal {
  std::string digits;       // no leading or trailing zeros; empty for zero
  std::int64_t last_power;  // power of ten of the last digit
  std::int64_t order;       // power of ten of the first digit
};

Decimal normalise(const ScannedNumber& n) {
  Decimal d{{}, 0, 0};
  const std::int64_t whole = static_cast<std::int64_t>(n.whole_digits.size());
  const std::int64_t total = whole + static_cast<std::int64_t>(n.fraction_digits.size());
  auto digit_at = [&](std::int64_t i) {
    return i < whole ? n.whole_digits[static_cast<std::size_t>(i)]
                     : n.fraction_digits[static_cast<std::size_t>(i - whole)];
  };
  std::int64_t first = 0;
  while (first < total && digit_at(first) == '0') ++first;
  if (first == total) return d;
  std::int64_t last = total - 1;
  while (digit_at(last) == '0') --last;
  d.digits.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int64_t i = first; i <= last; ++i) d.digits.push_back(digit_at(i));
  // Digit i stands for 10^(whole - 1 - i + exponent).
  d.last_power = whole - 1 - last + n.exponent;
  d.order = whole - 1 - first + n.exponent;
  return d;
}

}  // namespace

namespace conversion_detail {

Outcome<float> convert_real_exactly(ScannedNumber number) {
  if (number.form == ScannedNumber::Form::Logical) return {number.logical_true ? -1.0f : 0.0f, 0};
  const Decimal d = normalise(number);
  float magnitude = 0.0f;
  // Beyond 10^39 every value overflows; below 10^-47 every value is nearer
  // to zero than to the smallest subnormal number, which the exact
  // conversion gives as zero too.
  if (!d.digits.empty()) {
    if (d.order > 38) return {0.0f, failure::CONVERSION_ERROR};
    if (d.order >= -47) {
      const Outcome<float> exact = decimal_to_float(d.digits, d.last_power);
      if (exact.failure != 0) return exact;
      magnitude = exact.value;
    }
  }
  return {number.negative ? -magnitude : magnitude, 0};
}

Outcome<std::int32_t> convert_integer_exactly(ScannedNumber number) {
  constexpr std::int64_t MAX = std::numeric_limits<std::int32_t>::max();
  switch (number.form) {
    case ScannedNumber::Form::Logical:
      return {number.logical_true ? -1 : 0, 0};
    case ScannedNumber::Form::Integer: {
      std::uint64_t magnitude = number.significand;
      if (!number.significand_complete) {
        // Leading zeros, or far out of range.
        magnitude = 0;
        for (char c : number.whole_digits) {
          magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
          if (magnitude > std::uint64_t(MAX) + 1) return {0, failure::CONVERSION_ERROR};
        }
      }
      if (magnitude > std::uint64_t(MAX) + (number.negative ? 1 : 0)) return {0, failure::CONVERSION_ERROR};
      const auto value = static_cast<std::int64_t>(magnitude);
      return {static_cast<std::int32_t>(number.negative ? -value : value), 0};
    }
    case ScannedNumber::Form::Real:
      break;
  }
  const Decimal d = normalise(number);
  double magnitude = 0.0;
  if (!d.digits.empty()) {
    if (d.order > 10) return {0, failure::CONVERSION_ERROR};  // truncation out of range
    // The token is read as a double first: a value just below 1 (from
    // 1 - 2^-54 on) is the double 1.0 and truncates to 1, not 0. Only a value
    // below 0.1 is known to truncate to 0 without converting it.
    if (d.order >= -1) {
      const Outcome<double> exact = decimal_to_double(d.digits, d.last_power);
      if (exact.failure != 0) return {0, exact.failure};
      magnitude = exact.value;
    }
  }
  const double truncated = std::trunc(number.negative ? -magnitude : magnitude);
  if (truncated > double(MAX) || truncated < -double(MAX) - 1.0) return {0, failure::CONVERSION_ERROR};
  return {static_cast<std::int32_t>(truncated), 0};
}

}  // namespace conversion_detail
}  // namespace structural::records
