#pragma once
// A slow reference for the renderings of single-precision values, written for
// the fuzz targets only and sharing nothing with the record layer: the exact
// decimal expansion of a float by schoolbook digit-array arithmetic, then the
// field laid out character by character.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// The exact decimal value of a finite magnitude: integer digits without
// leading zeros (empty below 1) and every fraction digit (no trailing zeros
// beyond the last one the value needs).
struct ExactDecimal {
  std::string integer;
  std::string fraction;
};

namespace detail {

// Digits least significant first, times a factor below 2^40, in place.
inline void multiply(std::vector<int>& digits, std::int64_t factor) {
  std::int64_t carry = 0;
  for (int& d : digits) {
    std::int64_t x = d * factor + carry;
    d = static_cast<int>(x % 10);
    carry = x / 10;
  }
  for (; carry > 0; carry /= 10) digits.push_back(static_cast<int>(carry % 10));
}

// digits times base^count, a few powers at a time.
inline void multiply_by_power(std::vector<int>& digits, std::int64_t base, int count) {
  for (; count > 0; count -= 8) {
    std::int64_t factor = 1;
    for (int i = 0; i < 8 && i < count; ++i) factor *= base;
    multiply(digits, factor);
  }
}

// The digits from position from to position to, counted from the most
// significant one, as text.
inline std::string to_text(const std::vector<int>& digits, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to; ++i) s.push_back(static_cast<char>('0' + digits[digits.size() - 1 - i]));
  return s;
}

// Adds one to the last digit of a decimal string; may grow it by a digit.
inline std::string increment(std::string digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return digits;
}

inline std::string right_aligned(const std::string& text, std::size_t width) {
  std::string field(width > text.size() ? width - text.size() : 0, ' ');
  field += text;
  return field;
}

inline bool is_nan(float v) { return v != v; }
inline bool is_infinite(float v) { return !is_nan(v) && (v - v) != (v - v); }

// " NaN", " Infinity", " -Infinity", left-aligned, or asterisks when the
// word and its blank do not fit.
inline std::string non_finite(float value, int width) {
  std::string word = is_nan(value) ? " NaN" : (value < 0 ? " -Infinity" : " Infinity");
  if (static_cast<int>(word.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return word + std::string(static_cast<std::size_t>(width) - word.size(), ' ');
}

}  // namespace detail

// The magnitude is mantissa * 2^exponent; for a negative exponent that is
// mantissa * 5^k / 10^k, whose digits are exact in a digit array.
inline ExactDecimal exact_decimal(float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFFu;
  std::uint32_t biased = bits >> 23;
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  int exponent = -149;
  if (biased != 0) {
    mantissa |= 0x800000u;
    exponent = static_cast<int>(biased) - 150;
  }
  std::vector<int> digits;  // least significant first
  for (std::uint32_t m = mantissa; m > 0; m /= 10) digits.push_back(static_cast<int>(m % 10));
  if (digits.empty()) digits.push_back(0);
  if (exponent >= 0) {
    detail::multiply_by_power(digits, 2, exponent);
    ExactDecimal d{detail::to_text(digits, 0, digits.size()), ""};
    if (d.integer == "0") d.integer.clear();
    return d;
  }
  const std::size_t k = static_cast<std::size_t>(-exponent);
  detail::multiply_by_power(digits, 5, static_cast<int>(k));
  if (digits.size() <= k) digits.resize(k + 1, 0);
  const std::size_t point = digits.size() - k;
  ExactDecimal d{detail::to_text(digits, 0, point), detail::to_text(digits, point, digits.size())};
  d.integer.erase(0, d.integer.find_first_not_of('0') == std::string::npos ? d.integer.size()
                                                                         : d.integer.find_first_not_of('0'));
  return d;
}

// Fw.d: the exact value brought to d decimals, halfway away from zero; a
// minus sign for every negative value, none for a zero of either sign; a
// single 0 before the point when there are no integer digits and room for
// it; w asterisks when sign, digits, point and decimals do not fit.
inline std::string fixed_field(float value, int width, int decimals) {
  if (detail::is_nan(value) || detail::is_infinite(value)) return detail::non_finite(value, width);
  const bool negative = value < 0;
  ExactDecimal d = exact_decimal(value);
  std::string fraction = d.fraction;
  if (fraction.size() < static_cast<std::size_t>(decimals) + 1) fraction.resize(static_cast<std::size_t>(decimals) + 1, '0');
  std::string kept = d.integer + fraction.substr(0, static_cast<std::size_t>(decimals));
  if (fraction[static_cast<std::size_t>(decimals)] >= '5') kept = detail::increment(kept.empty() ? "0" : kept);
  if (kept.size() < static_cast<std::size_t>(decimals) + 1) kept.insert(0, static_cast<std::size_t>(decimals) + 1 - kept.size(), '0');
  std::string integer = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
  std::string decimals_text = kept.substr(kept.size() - static_cast<std::size_t>(decimals));
  integer.erase(0, integer.find_first_not_of('0') == std::string::npos ? integer.size() : integer.find_first_not_of('0'));
  const int need = (negative ? 1 : 0) + static_cast<int>(integer.size()) + 1 + decimals;
  if (need > width) return std::string(static_cast<std::size_t>(width), '*');
  if (integer.empty() && need < width) integer.push_back('0');
  std::string text = negative ? "-" : "";
  text += integer;
  text += '.';
  text += decimals_text;
  return detail::right_aligned(text, static_cast<std::size_t>(width));
}

// A free-form real: 15 characters. The exact value rounded to 7 significant
// digits, halfway away from zero, is 0.ddddddd times 10^E; for E from 0 to 7
// (a magnitude from 0.1 to below 10000000) the digits with the point after
// the E-th, right-aligned in 11 characters and 4 blanks; otherwise
// "0.ddddddd" with E, its sign and two digits, right-aligned in 15.
inline std::string free_real_field(float value) {
  if (detail::is_nan(value) || detail::is_infinite(value)) return detail::non_finite(value, 15);
  if (value == 0) return "   0.000000    ";
  const bool negative = value < 0;
  ExactDecimal d = exact_decimal(value);
  std::string all = d.integer + d.fraction;
  std::size_t first = all.find_first_not_of('0');
  int e = static_cast<int>(d.integer.size()) - static_cast<int>(first);
  std::string rest = all.substr(first);
  rest.resize(std::max<std::size_t>(rest.size(), 8), '0');
  std::string significant = rest.substr(0, 7);
  if (rest[7] >= '5') significant = detail::increment(significant);
  if (significant.size() == 8) {
    significant = "1000000";
    ++e;
  }
  const std::string sign = negative ? "-" : "";
  if (e >= 0 && e <= 7) {
    std::string text = e == 0 ? std::string("0.") + significant
                              : significant.substr(0, static_cast<std::size_t>(e)) + "." +
                                    significant.substr(static_cast<std::size_t>(e));
    return detail::right_aligned(sign + text, 11) + "    ";
  }
  int shown = e < 0 ? -e : e;
  std::string exponent = std::string(e < 0 ? "-" : "+") + static_cast<char>('0' + shown / 10) +
                         static_cast<char>('0' + shown % 10);
  return detail::right_aligned(sign + "0." + significant + "E" + exponent, 15);
}

}  // namespace reference
