#pragma once
// A slow reference for reading a numeric token into a real or an integer
// item, written for the fuzz targets only and sharing nothing with the record
// layer: the token is checked against the grammar by a small state machine,
// its exponent letter (E, D or Q in either case, or none before a sign) made
// an "e", and the decimal value converted by the C library in the "C" locale,
// whose conversions are correctly rounded.
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace reference {

struct Reading {
  int status = 0;  // 0, 59 (syntax) or 64 (conversion)
  float real = 0;
  std::int32_t integer = 0;
};

namespace detail {

inline locale_t c_locale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool sign(char c) { return c == '+' || c == '-'; }
inline bool exponent_letter(char c) { return std::string_view("eEdDqQ").find(c) != std::string_view::npos; }
inline bool logical_letter(char c) { return std::string_view("tTfF").find(c) != std::string_view::npos; }

// The token as a decimal for strtod, when it is in the grammar, and whether
// it has a point or an exponent.
struct Normalised {
  int status = 0;
  bool logical = false;
  bool logical_true = false;
  bool real_form = false;
  std::string decimal;
};

inline Normalised normalise(std::string_view token) {
  Normalised n;
  if (!token.empty() && (logical_letter(token[0]) || (token[0] == '.' && token.size() > 1 && logical_letter(token[1])))) {
    n.logical = true;
    char letter = token[0] == '.' ? token[1] : token[0];
    n.logical_true = letter == 't' || letter == 'T';
    return n;
  }
  int points = 0;
  int letters = 0;
  for (char c : token) {
    if (c == '.') ++points;
    else if (exponent_letter(c)) ++letters;
    else if (!digit(c) && !sign(c)) n.status = 59;  // a character no number has
  }
  if (n.status != 0 || points > 1 || letters > 1 || (!token.empty() && exponent_letter(token[0]))) {
    n.status = 59;
    return n;
  }
  // [sign] digits [point [digits]] | [sign] point digits, then optionally
  // an exponent: a letter and an optional sign, or a sign alone, and digits.
  std::size_t i = 0;
  auto digits_into = [&](std::string& out) {
    std::size_t from = i;
    while (i < token.size() && digit(token[i])) out += token[i++];
    return i - from;
  };
  if (i < token.size() && sign(token[i])) n.decimal += token[i++];
  std::size_t mantissa_digits = digits_into(n.decimal);
  if (i < token.size() && token[i] == '.') {
    n.decimal += token[i++];
    n.real_form = true;
    mantissa_digits += digits_into(n.decimal);
  }
  if (mantissa_digits == 0) return n.status = 64, n;
  if (i < token.size()) {
    n.real_form = true;
    if (exponent_letter(token[i])) ++i;
    else if (!sign(token[i])) return n.status = 64, n;
    n.decimal += 'e';
    if (i < token.size() && sign(token[i])) n.decimal += token[i++];
    if (digits_into(n.decimal) == 0 || i < token.size()) return n.status = 64, n;
  }
  return n;
}

}  // namespace detail

// A real item: the single-precision number nearest to the token's decimal
// value; 64 when it rounds beyond the largest finite single-precision number.
inline Reading read_real(std::string_view token) {
  Reading r;
  detail::Normalised n = detail::normalise(token);
  if (n.logical) {
    r.real = n.logical_true ? -1.0f : 0.0f;
    return r;
  }
  if (n.status != 0) return r.status = n.status, r;
  errno = 0;
  char* end = nullptr;
  r.real = strtof_l(n.decimal.c_str(), &end, detail::c_locale());
  if (end != n.decimal.c_str() + n.decimal.size()) r.status = -999;  // the reference itself is wrong
  else if (errno == ERANGE && std::isinf(r.real)) r.status = 64;
  return r;
}

// An integer item: sign and digits must lie in the 32-bit range; a token with
// a point or an exponent is a double-precision real truncated toward zero,
// and 64 when the truncation lies outside the range.
inline Reading read_integer(std::string_view token) {
  Reading r;
  detail::Normalised n = detail::normalise(token);
  if (n.logical) {
    r.integer = n.logical_true ? -1 : 0;
    return r;
  }
  if (n.status != 0) return r.status = n.status, r;
  if (!n.real_form) {
    bool negative = n.decimal[0] == '-';
    std::string digits = n.decimal.substr(detail::sign(n.decimal[0]) ? 1 : 0);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) return r.status = 64, r;
    std::int64_t magnitude = 0;
    for (char c : digits) magnitude = magnitude * 10 + (c - '0');
    r.integer = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return r;
  }
  errno = 0;
  char* end = nullptr;
  double value = strtod_l(n.decimal.c_str(), &end, detail::c_locale());
  if (end != n.decimal.c_str() + n.decimal.size()) return r.status = -999, r;
  double truncated = std::trunc(value);
  if (std::isinf(value) || truncated > 2147483647.0 || truncated < -2147483648.0) return r.status = 64, r;
  r.integer = static_cast<std::int32_t>(truncated);
  return r;
}

}  // namespace reference
