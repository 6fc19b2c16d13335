#include "records/number_scan.hpp"

#include "records/io_failure.hpp"

// The tokens the plain pass in the header leaves: logical values, numbers
// with an exponent, and why a token is no number.

namespace structural::records::scan_detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_logical_letter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }

// Why a token that is not a number is not one: 59 when it holds a character
// that cannot stand in a number at all, else 64 (number characters in an
// order that makes no number). The first reason wins wherever it stands.
Outcome<ScannedNumber> not_a_number(std::string_view token) {
  Outcome<ScannedNumber> s;
  s.failure = failure::CONVERSION_ERROR;
  if (token.empty()) return s;
  int points = 0;
  int letters = 0;
  for (char c : token) {
    if (c == '.') ++points;
    else if (is_exponent_letter(c)) ++letters;
    else if (!is_digit(c) && !is_sign(c)) s.failure = failure::SYNTAX_ERROR;
  }
  if (points > 1 || letters > 1 || is_exponent_letter(token[0])) s.failure = failure::SYNTAX_ERROR;
  return s;
}

}  // namespace

Outcome<ScannedNumber> scan_other(std::string_view token) {
  Outcome<ScannedNumber> s;
  ScannedNumber& n = s.value;
  if (token.empty()) return not_a_number(token);
  // A logical value: T or F first, or a point directly followed by one,
  // whatever follows.
  const char first = token[0];
  if (is_logical_letter(first) || (first == '.' && token.size() > 1 && is_logical_letter(token[1]))) {
    const char letter = first == '.' ? token[1] : first;
    n.form = ScannedNumber::Form::Logical;
    n.logical_true = letter == 'T' || letter == 't';
    return s;
  }
  // [sign] digits [. digits] [letter [sign] digits | sign digits]: the plain
  // number first, as the plain scan takes it, then the exponent.
  const char* const end = token.data() + token.size();
  const char* p = scan_plain(token.data(), EndsAt{end}, n);
  if (p == nullptr) return not_a_number(token);
  if (p != end) {
    n.form = ScannedNumber::Form::Real;
    if (is_exponent_letter(*p)) ++p;
    else if (!is_sign(*p)) return not_a_number(token);
    bool negative = false;
    if (p != end && is_sign(*p)) negative = *p++ == '-';
    if (p == end) return not_a_number(token);
    constexpr std::int64_t LIMIT = 1000000000000LL;  // far beyond any range
    std::int64_t e = 0;
    for (; p != end; ++p) {
      if (!is_digit(*p)) return not_a_number(token);
      if (e < LIMIT) e = e * 10 + (*p - '0');
    }
    n.exponent = negative ? -e : e;
  }
  return s;
}

}  // namespace structural::records::scan_detail
