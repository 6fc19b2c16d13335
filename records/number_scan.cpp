#include "records/number_scan.hpp"

#include "records/io_failure.hpp"

namespace records {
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
int not_a_number(std::string_view token) {
  int points = 0;
  int letters = 0;
  for (char c : token) {
    if (c == '.') ++points;
    else if (is_exponent_letter(c)) ++letters;
    else if (!is_digit(c) && !is_sign(c)) return failure::SYNTAX_ERROR;
  }
  if (points > 1 || letters > 1 || is_exponent_letter(token[0])) return failure::SYNTAX_ERROR;
  return failure::CONVERSION_ERROR;
}

// More than 19 significant digits do not fit the significand.
constexpr std::uint64_t SIGNIFICAND_LIMIT = 1000000000000000000ULL;  // 10^18

}  // namespace

int scan_number(std::string_view token, ScannedNumber& number) {
  number = ScannedNumber{};
  if (token.empty()) return failure::CONVERSION_ERROR;
  // A logical value: T or F first, or a point directly followed by one.
  const char first = token[0];
  if (is_logical_letter(first) || (first == '.' && token.size() > 1 && is_logical_letter(token[1]))) {
    const char letter = first == '.' ? token[1] : first;
    number.form = ScannedNumber::Form::Logical;
    number.logical_true = letter == 'T' || letter == 't';
    return 0;
  }

  // [sign] digits [. digits] [letter [sign] digits | sign digits], in one
  // pass. Whatever stops the pass short is no number; why is told by the
  // whole token.
  const char* p = token.data();
  const char* const end = p + token.size();
  auto digits = [&] {
    const char* start = p;
    for (; p != end && is_digit(*p); ++p) {
      if (number.significand < SIGNIFICAND_LIMIT) {
        number.significand = number.significand * 10 + static_cast<std::uint64_t>(*p - '0');
      } else {
        number.significand_complete = false;
      }
    }
    return std::string_view(start, static_cast<std::size_t>(p - start));
  };
  if (is_sign(*p)) number.negative = *p++ == '-';
  number.whole_digits = digits();
  bool has_point = false;
  if (p != end && *p == '.') {
    has_point = true;
    ++p;
    number.fraction_digits = digits();
  }
  if (number.whole_digits.empty() && number.fraction_digits.empty()) return not_a_number(token);
  bool has_exponent = false;
  if (p != end) {
    has_exponent = true;
    if (is_exponent_letter(*p)) ++p;
    else if (!is_sign(*p)) return not_a_number(token);
    bool exponent_negative = false;
    if (p != end && is_sign(*p)) exponent_negative = *p++ == '-';
    if (p == end) return not_a_number(token);
    constexpr std::int64_t LIMIT = 1000000000000LL;  // far beyond any range
    std::int64_t e = 0;
    for (; p != end; ++p) {
      if (!is_digit(*p)) return not_a_number(token);
      if (e < LIMIT) e = e * 10 + (*p - '0');
    }
    number.exponent = exponent_negative ? -e : e;
  }
  number.form = (has_point || has_exponent) ? ScannedNumber::Form::Real : ScannedNumber::Form::Integer;
  return 0;
}

}  // namespace records
