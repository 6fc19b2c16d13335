// The number scanner: a token into its parts, or why it is no number.
#include "records/number_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace records = structural::records;

namespace {

using Form = records::ScannedNumber::Form;

TEST(NumberScan, PartsOfEveryForm) {
  const struct {
    const char* token;
    Form form;
    bool negative;
    const char* whole;
    const char* fraction;
    // The exponent is the written one, not adjusted for the fraction: "+12.50" gives significand
    // 1250 and exponent 0, so its value is 1250 times ten to the power 0 minus the two fraction
    // digits.
    std::int64_t exponent;
    std::uint64_t significand;
  } cases[] = {
      {"5", Form::Integer, false, "5", "", 0, 5},
      {"-007", Form::Integer, true, "007", "", 0, 7},
      {"+12.50", Form::Real, false, "12", "50", 0, 1250},
      {".5", Form::Real, false, "", "5", 0, 5},
      {"5.", Form::Real, false, "5", "", 0, 5},
      {"1.5D-3", Form::Real, false, "1", "5", -3, 15},
      {"1.5q+3", Form::Real, false, "1", "5", 3, 15},
      {"1.0+5", Form::Real, false, "1", "0", 5, 10},  // a sign alone starts the exponent
      {"-2-7", Form::Real, true, "2", "", -7, 2},
      {"1e99999999999999999999", Form::Real, false, "1", "", 9999999999999LL, 1},  // saturated
  };
  for (const auto& c : cases) {
    records::ScannedNumber n;
    // The parts mean something only after a status of 0, so a failed scan ends the test here.
    ASSERT_EQ(records::scan_number(c.token, n), 0) << c.token;
    EXPECT_EQ(n.form, c.form) << c.token;
    EXPECT_EQ(n.negative, c.negative) << c.token;
    EXPECT_EQ(n.whole_digits, c.whole) << c.token;
    EXPECT_EQ(n.fraction_digits, c.fraction) << c.token;
    EXPECT_EQ(n.exponent, c.exponent) << c.token;
    EXPECT_EQ(n.significand, c.significand) << c.token;
    EXPECT_TRUE(n.significand_complete) << c.token;
  }
}

// The first letter, in either case and after an optional point, decides the value: "t5x" is true
// although it spells no logical word.
TEST(NumberScan, LogicalValuesWhateverFollows) {
  const struct {
    const char* token;
    bool value;
  } cases[] = {{"T", true}, {".TRUE.", true}, {"t5x", true}, {"F", false}, {".false.", false}, {"f", false}};
  for (const auto& c : cases) {
    records::ScannedNumber n;
    ASSERT_EQ(records::scan_number(c.token, n), 0) << c.token;
    EXPECT_EQ(n.form, Form::Logical) << c.token;
    EXPECT_EQ(n.logical_true, c.value) << c.token;
  }
}

// A character that cannot stand in a number is a syntax error (59) wherever
// it stands, even after number characters in an order that makes no number
// (64).
TEST(NumberScan, WhyATokenIsNoNumber) {
  const struct {
    const char* token;
    // Similar tokens can differ: "5+" merely stops too early and gives 64, while "5+x" holds a
    // foreign character and gives 59. A second point gives 59 in "1.2.3", but a point after
    // exponent digits, as in "1e5.", gives 64.
    int failure;
  } cases[] = {
      {"", 64},      {"+", 64},     {"-.", 64},    {"5+", 64},    {"1e", 64},   {"1e+", 64},
      {"1e5.", 64},  {"1+5-3", 64}, {"+e5", 64},   {"--5", 64},   {"e5", 59},   {"E", 59},
      {"1.2.3", 59}, {"1e5e5", 59}, {"x10", 59},   {"12a", 59},   {"5+x", 59},  {"1e+x", 59},
      {"+.x", 59},   {"1\r2", 59},  {"1*2", 59},   {"1..", 59},   {"1d5q", 59},
  };
  for (const auto& c : cases) {
    records::ScannedNumber n;
    // Only the status is compared; what a failed scan leaves in n is not pinned down.
    EXPECT_EQ(records::scan_number(c.token, n), c.failure) << '"' << c.token << '"';
  }
}

// Nineteen nines still fit in 64 unsigned bits, whose largest value is 18446744073709551615;
// twenty do not. The limit is on digits written, not on the value, so a zero before nineteen
// digits already makes the significand incomplete. Digits on both sides of the point count
// together: "0.000" and fifteen more make nineteen.
TEST(NumberScan, SignificandHoldsUpToNineteenDigits) {
  const std::string nineteen = "1234567890123456789";
  const struct {
    std::string token;
    bool complete;
    std::uint64_t significand;
  } cases[] = {
      {nineteen, true, 1234567890123456789ULL},
      {"0000000" + nineteen.substr(7), true, 890123456789ULL},  // leading zeros count
      {"0" + nineteen, false, 0},
      {nineteen.substr(0, 10) + "." + nineteen.substr(10), true, 1234567890123456789ULL},
      {"0.000" + nineteen.substr(4), true, 567890123456789ULL},
      {nineteen + "0", false, 0},
      {"9999999999999999999", true, 9999999999999999999ULL},
      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    records::ScannedNumber n;
    ASSERT_EQ(records::scan_number(c.token, n), 0) << c.token;
    EXPECT_EQ(n.significand_complete, c.complete) << c.token;
    // For an incomplete significand the 0 in the table is a filler and is not compared.
    if (c.complete) {
      EXPECT_EQ(n.significand, c.significand) << c.token;
    }
  }
}

}  // namespace
