#include "records/decimal_to_binary.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace records = structural::records;

namespace {

using records::decimal_to_double;
using records::decimal_to_float;

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(DecimalToFloat, NearestWithTiesToEven) {
  const struct {
    std::string digits;
    long power;
    float expected;
  } cases[] = {
      {"1", 0, 1.0f},
      {"1", -1, 0.1f},
      {"15", -1, 1.5f},
      {"123456789", 0, 123456792.0f},
      // 1 + 2^-24 is halfway between 1 and the next float: to even, 1
      {"100000005960464477539062", -23, 0x1.000000p0f},
      // the same with a digit beyond: above halfway
      {"1000000059604644775390625000000000000000000000001", -48, 0x1.000002p0f},
      // 1 + 3 * 2^-24 is halfway between two floats whose even one is above
      {"1000000178813934326171875", -24, 0x1.000004p0f},
      {"140129846432481707092372958328991613128", -83, 0x1p-149f},  // smallest subnormal
      {"7006492321624085354618647916449580656401309709382578858785341419448955413429303", -124, 0.0f},
      {"7006492321624085354618647916449580656401309709382578858785341419448955413429304", -124, 0x1p-149f},
      {"34028235", 31, 3.4028235e38f},
      {"340282356779733642748073463979561713663", 0, 0x1.fffffep127f},  // just below the overflow point
  };
  for (const auto& c : cases) {
    const records::Outcome<float> r = decimal_to_float(c.digits, c.power);
    ASSERT_EQ(r.failure, 0) << c.digits << "e" << c.power;
    EXPECT_TRUE(same_bits(r.value, c.expected)) << c.digits << "e" << c.power << " gave " << r.value;
  }
}

TEST(DecimalToFloat, BeyondTheLargestFiniteNumberIsAConversionFailure) {
  // 2^128 - 2^103, halfway between the largest float and 2^128: ties to even
  // rounds up to 2^128, which is out of range.
  EXPECT_EQ(decimal_to_float("340282356779733661637539395458142568448", 0).failure, 64);
  EXPECT_EQ(decimal_to_float("1", 39).failure, 64);
}

TEST(DecimalToFloat, DigitsThatAreNotNormalisedAreALogicError) {
  for (const char* digits : {"", "012", "120", "1.5", "1 2"}) {
    EXPECT_THROW(decimal_to_float(digits, 0), std::logic_error) << '"' << digits << '"';
    EXPECT_THROW(decimal_to_double(digits, 0), std::logic_error) << '"' << digits << '"';
  }
}

TEST(DecimalToFloat, DigitsBeyondEightHundredOnlyTellWhichSideOfHalfway) {
  // 1 + 2^-24 exactly (25 digits), padded with zeros to 900 digits and a 1.
  std::string halfway = "1000000059604644775390625";
  std::string above = halfway + std::string(875, '0') + "1";
  const records::Outcome<float> r = decimal_to_float(above, -static_cast<long>(above.size()) + 1);
  ASSERT_EQ(r.failure, 0);
  EXPECT_TRUE(same_bits(r.value, 0x1.000002p0f));
}

TEST(DecimalToDouble, RoundsBeforeAnyTruncation) {
  EXPECT_EQ(decimal_to_double("99999999999999999", -17).value, 1.0);  // 1 - 1e-17 is nearer to 1 than to the double below
  EXPECT_LT(decimal_to_double("9999999999999999", -16).value, 1.0);
  EXPECT_EQ(decimal_to_double("5", -324).value, 0x1p-1074);
  EXPECT_EQ(decimal_to_double("18", 307).failure, 64);
}

}  // namespace
