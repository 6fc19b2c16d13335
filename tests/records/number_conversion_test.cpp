// The conversion of a scanned number: its short path for plain numbers must
// give exactly what the exact conversion gives.
#include "records/number_conversion.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "records/number_scan.hpp"

namespace records = structural::records;

namespace {

// The same scanned number with the significand marked incomplete, which
// sends it down the exact path.
records::Outcome<float> exactly(records::ScannedNumber n) {
  n.significand_complete = false;
  return records::convert_real(n);
}

TEST(NumberConversion, ShortPathGivesTheExactConversionsBits) {
  // Up to eight significant digits (one past the short path), a point
  // anywhere, trailing zeros, and exponents around the short path's
  // powers of ten from -10 to 10.
  std::mt19937 random(20240611);
  int short_taken = 0;
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 8);
    std::string mantissa;
    for (int k = 0; k < digits; ++k) mantissa += static_cast<char>('0' + random() % 10);
    mantissa += std::string(random() % 3, '0');
    const std::size_t point = random() % (mantissa.size() + 1);
    std::string token = random() % 2 ? "-" : "";
    token.append(mantissa, 0, point).append(".").append(mantissa, point);
    if (random() % 2) token.append("e").append(std::to_string(static_cast<int>(random() % 25) - 12));
    records::ScannedNumber n;
    ASSERT_EQ(records::scan_number(token, n), 0) << token;
    const records::Outcome<float> fast = records::convert_real(n);
    const records::Outcome<float> exact = exactly(n);
    ASSERT_EQ(fast.failure, exact.failure) << token;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.value), std::bit_cast<std::uint32_t>(exact.value)) << token;
    short_taken += n.significand < 10000000 ? 1 : 0;
  }
  EXPECT_GT(short_taken, 10000);  // most of them were short numbers
}

TEST(NumberConversion, RangesOfTheKinds) {
  const struct {
    const char* token;
    int real_failure;
    int integer_failure;
  } cases[] = {
      {"2147483647", 0, 0},        {"-2147483648", 0, 0},  {"2147483648", 0, 64},  {"-2147483649", 0, 64},
      {"99999999999999999999", 0, 64}, {"2147483647.9", 0, 0}, {"2147483648.0", 0, 64}, {"-2147483648.9", 0, 0},
      {"3.4028235e38", 0, 64},     {"3.4028236e38", 64, 64}, {"1e39", 64, 64},      {"1e-46", 0, 0},
      {"1e-99999", 0, 0},          {"1e99999", 64, 64},
  };
  for (const auto& c : cases) {
    records::ScannedNumber n;
    ASSERT_EQ(records::scan_number(c.token, n), 0) << c.token;
    EXPECT_EQ(records::convert_real(n).failure, c.real_failure) << c.token;
    EXPECT_EQ(records::convert_integer(n).failure, c.integer_failure) << c.token;
  }
}

}  // namespace
