#pragma once
// The first stage of reading a number: a numeric token of free-form input
// scanned into its parts. The conversion (number_conversion.hpp) takes these
// parts to an integer or a single-precision real.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "records/io_failure.hpp"

namespace structural::records {

// Every field is set by a successful scan (ScannedNumber{} is zero), so that
// a reader's number costs no stores before the scan fills it.
struct ScannedNumber {
  enum class Form { Logical, Integer, Real };
  Form form;
  bool negative;
  bool logical_true;                 // Form::Logical
  std::string_view whole_digits;     // mantissa digits before the point
  std::string_view fraction_digits;  // mantissa digits after the point
  std::int64_t exponent;             // decimal exponent written, saturated
  // All mantissa digits as one integer, when there are at most 19 of them
  // (leading zeros included): the number is significand * 10^(exponent -
  // fraction_digits.size()). Gathered in the same pass as the parts, for the
  // conversion's short path.
  std::uint64_t significand;
  bool significand_complete;
};

namespace scan_detail {

// Every token the plain pass below does not finish (logical values,
// exponents, anything that is no number), scanned again from its start
// (number_scan.cpp). By value, so that a reader's number never leaves its
// registers on the plain path.
Outcome<ScannedNumber> scan_other(std::string_view token);

// The end tests of the passes below: the characters end at a given place,
// or they are followed by a byte that continues no number (no digit, point
// or sign), such as the line end behind a record in a file's buffer, so
// that the loops stop there without a test for the end.
struct EndsAt {
  const char* last;
  bool operator()(const char* p) const { return p == last; }
};
struct EndsAtStopByte {
  bool operator()(const char*) const { return false; }
};

template <class AtEnd>
inline const char* digits(const char* p, AtEnd at_end, std::uint64_t& significand) {
  for (unsigned d; !at_end(p) && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
    significand = significand * 10 + d;  // wraps past 19 digits, when it is not used
  return p;
}

// The pass of the two plain scans below, with either end test.
template <class AtEnd>
inline const char* scan_plain(const char* first, AtEnd at_end, ScannedNumber& number) {
  const char* p = first;
  bool negative = false;
  if (!at_end(p) && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::uint64_t significand = 0;
  const char* const whole = p;
  p = digits(p, at_end, significand);
  const char* const whole_end = p;
  const char* fraction = p;
  const bool has_point = !at_end(p) && *p == '.';
  if (has_point) p = digits(fraction = p + 1, at_end, significand);
  const std::size_t count = static_cast<std::size_t>(p - whole) - (has_point ? 1 : 0);
  if (count == 0) return nullptr;
  number.form = has_point ? ScannedNumber::Form::Real : ScannedNumber::Form::Integer;
  number.negative = negative;
  number.logical_true = false;
  number.whole_digits = std::string_view(whole, static_cast<std::size_t>(whole_end - whole));
  number.fraction_digits = std::string_view(fraction, static_cast<std::size_t>(p - fraction));
  number.exponent = 0;
  number.significand = significand;
  number.significand_complete = count <= 19;  // below 10^19 < 2^64
  return p;
}

}  // namespace scan_detail

// The plain number at first: [sign] digits [. digits], as far as it goes,
// into number (an integer or real form, exponent 0), the digits gathered
// into the significand on the way. Returns where it stopped: at last, or at
// the first character that does not continue a plain number; nullptr when
// no digit stands there. Inline, so that a reader keeps the parts in
// registers.
inline const char* scan_plain_number(const char* first, const char* last, ScannedNumber& number) {
  return scan_detail::scan_plain(first, scan_detail::EndsAt{last}, number);
}

// The same for characters followed by a byte that continues no plain number
// (no digit, point or sign): the pass stops at that byte at the latest, with
// no test for the end on the way. For a record read where it stands in a
// file's buffer, with its line end behind it.
inline const char* scan_plain_number_before_stop_byte(const char* first, ScannedNumber& number) {
  return scan_detail::scan_plain(first, scan_detail::EndsAtStopByte{}, number);
}

// Scans a whole token (no separators inside). Returns 0, or the failure
// number: 59 for a character that cannot stand in a number (a letter other
// than D, E, Q; a second point; an exponent letter at the start or twice),
// 64 for a token of number characters that is not a number ("5+", "+", "1e").
// A plain number takes the pass above alone; every other token is scanned
// again from its start in number_scan.cpp.
inline int scan_number(std::string_view token, ScannedNumber& number) {
  const char* const last = token.data() + token.size();
  if (scan_plain_number(token.data(), last, number) == last && !token.empty()) return 0;
  const Outcome<ScannedNumber> other = scan_detail::scan_other(token);
  number = other.value;
  return other.failure;
}

}  // namespace structural::records
