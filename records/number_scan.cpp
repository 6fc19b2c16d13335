#include "records/number_scan.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "records/decimal_to_binary.hpp"
#include "records/io_failure.hpp"
#include "records/powers_of_ten.hpp"

namespace records {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_logical_letter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }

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

// Converts digits * 10^power exactly to the nearest number of the kind. A
// value beyond the range, or one that rounds to zero, is result_out_of_range,
// as the callers expect.
std::errc convert_decimal(const Decimal& d, float& value) {
  float v = 0.0f;
  if (decimal_to_float(d.digits, d.last_power, v) == BinaryRange::Overflow || v == 0.0f)
    return std::errc::result_out_of_range;
  value = v;
  return std::errc{};
}

std::errc convert_decimal(const Decimal& d, double& value) {
  double v = 0.0;
  if (decimal_to_double(d.digits, d.last_power, v) == BinaryRange::Overflow || v == 0.0)
    return std::errc::result_out_of_range;
  value = v;
  return std::errc{};
}

// A mantissa of at most 7 significant digits with a power of ten from -10
// to 10: both are exact single-precision numbers, so one single-precision
// multiply or divide gives the correctly rounded value, the same as the
// general conversion. False for every other number.
bool convert_short(const ScannedNumber& n, float& magnitude) {
  std::uint32_t digits = 0;
  int significant = 0;    // digits taken into digits, from the first nonzero one
  int zeros_pending = 0;  // zeros after the last nonzero digit, not yet taken
  auto take = [&](std::string_view part) {
    for (char c : part) {
      if (c == '0') {
        if (significant > 0) ++zeros_pending;
        continue;
      }
      significant += zeros_pending + 1;
      if (significant > 7) return false;
      for (; zeros_pending > 0; --zeros_pending) digits *= 10;
      digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return true;
  };
  if (!take(n.whole_digits) || !take(n.fraction_digits)) return false;
  if (digits == 0) {
    magnitude = 0.0f;
    return true;
  }
  // value = digits * 10^power
  std::int64_t power = n.exponent + zeros_pending - static_cast<std::int64_t>(n.fraction_digits.size());
  if (power < -10 || power > 10) return false;
  magnitude = short_decimal(digits, static_cast<int>(power));
  return true;
}

}  // namespace

int scan_number(std::string_view token, ScannedNumber& number) {
  number = ScannedNumber{};
  if (token.empty()) return failure::CONVERSION_ERROR;
  // A logical value: T or F first, or a point directly followed by one.
  char first = token[0];
  if (is_logical_letter(first) || (first == '.' && token.size() > 1 && is_logical_letter(token[1]))) {
    char letter = first == '.' ? token[1] : first;
    number.form = ScannedNumber::Form::Logical;
    number.logical_true = letter == 'T' || letter == 't';
    return 0;
  }
  // Characters that cannot stand in a number at all.
  int points = 0;
  int letters = 0;
  for (char c : token) {
    if (c == '.') ++points;
    else if (is_exponent_letter(c)) ++letters;
    else if (!is_digit(c) && !is_sign(c)) return failure::SYNTAX_ERROR;
  }
  if (points > 1 || letters > 1 || is_exponent_letter(first)) return failure::SYNTAX_ERROR;

  // [sign] digits [. digits] [letter [sign] digits | sign digits]
  std::size_t i = 0;
  if (is_sign(token[i])) number.negative = token[i++] == '-';
  std::size_t start = i;
  while (i < token.size() && is_digit(token[i])) ++i;
  number.whole_digits = token.substr(start, i - start);
  bool has_point = false;
  if (i < token.size() && token[i] == '.') {
    has_point = true;
    start = ++i;
    while (i < token.size() && is_digit(token[i])) ++i;
    number.fraction_digits = token.substr(start, i - start);
  }
  if (number.whole_digits.empty() && number.fraction_digits.empty()) return failure::CONVERSION_ERROR;
  bool has_exponent = false;
  if (i < token.size()) {
    has_exponent = true;
    if (is_exponent_letter(token[i])) ++i;
    else if (!is_sign(token[i])) return failure::CONVERSION_ERROR;
    bool exponent_negative = false;
    if (i < token.size() && is_sign(token[i])) exponent_negative = token[i++] == '-';
    if (i == token.size()) return failure::CONVERSION_ERROR;
    constexpr std::int64_t LIMIT = 1000000000000LL;  // far beyond any range
    std::int64_t e = 0;
    for (; i < token.size(); ++i) {
      if (!is_digit(token[i])) return failure::CONVERSION_ERROR;
      if (e < LIMIT) e = e * 10 + (token[i] - '0');
    }
    number.exponent = exponent_negative ? -e : e;
  }
  number.form = (has_point || has_exponent) ? ScannedNumber::Form::Real : ScannedNumber::Form::Integer;
  return 0;
}

int convert_real(const ScannedNumber& number, float& value) {
  if (number.form == ScannedNumber::Form::Logical) {
    value = number.logical_true ? -1.0f : 0.0f;
    return 0;
  }
  float magnitude = 0.0f;
  if (convert_short(number, magnitude)) {
    value = number.negative ? -magnitude : magnitude;
    return 0;
  }
  Decimal d = normalise(number);
  // Beyond 10^39 every value overflows; below 10^-47 every value is nearer
  // to zero than to the smallest subnormal number.
  if (!d.digits.empty()) {
    if (d.order > 38) return failure::CONVERSION_ERROR;
    if (d.order >= -47) {
      if (convert_decimal(d, magnitude) == std::errc::result_out_of_range) {
        if (d.order >= 0) return failure::CONVERSION_ERROR;
        magnitude = 0.0f;  // underflow: nearer to zero than to any subnormal
      }
    }
  }
  value = number.negative ? -magnitude : magnitude;
  return 0;
}

int convert_integer(const ScannedNumber& number, std::int32_t& value) {
  constexpr std::int64_t MAX = std::numeric_limits<std::int32_t>::max();
  switch (number.form) {
    case ScannedNumber::Form::Logical:
      value = number.logical_true ? -1 : 0;
      return 0;
    case ScannedNumber::Form::Integer: {
      std::int64_t magnitude = 0;
      for (char c : number.whole_digits) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > MAX + 1) return failure::CONVERSION_ERROR;
      }
      if (!number.negative && magnitude > MAX) return failure::CONVERSION_ERROR;
      value = static_cast<std::int32_t>(number.negative ? -magnitude : magnitude);
      return 0;
    }
    case ScannedNumber::Form::Real:
      break;
  }
  Decimal d = normalise(number);
  double magnitude = 0.0;
  if (!d.digits.empty()) {
    if (d.order > 10) return failure::CONVERSION_ERROR;  // truncation out of range
    // The token is read as a double first: a value just below 1 (from
    // 1 - 2^-54 on) is the double 1.0 and truncates to 1, not 0. Only a value
    // below 0.1 is known to truncate to 0 without converting it.
    if (d.order >= -1 && convert_decimal(d, magnitude) != std::errc{}) return failure::CONVERSION_ERROR;
  }
  double truncated = std::trunc(number.negative ? -magnitude : magnitude);
  if (truncated > double(MAX) || truncated < -double(MAX) - 1.0) return failure::CONVERSION_ERROR;
  value = static_cast<std::int32_t>(truncated);
  return 0;
}

}  // namespace records
