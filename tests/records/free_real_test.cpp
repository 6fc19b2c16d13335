// The free-form real field: seven significant digits, fixed or exponent form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "records/render.hpp"

namespace records = structural::records;

namespace {

using records::render_free_real;

std::string free_real(float v) {
  std::string out(15, '?');
  render_free_real(out.data(), v);
  return out;
}

TEST(FreeFormReal, FixedFormBetweenOneTenthAndTenMillion) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {1.0f, "   1.000000    "},      {45.0f, "   45.00000    "},     {123.4567f, "   123.4567    "},
      {0.5f, "  0.5000000    "},      {1234567.0f, "   1234567.    "}, {-2.5f, "  -2.500000    "},
      {0.1f, "  0.1000000    "},      {-0.1f, " -0.1000000    "},    {9999999.0f, "   9999999.    "},
      {-9999999.0f, "  -9999999.    "}, {2.0f / 3.0f, "  0.6666667    "}, {7.0f, "   7.000000    "},
      // 9999999.5 is exactly halfway: rounds away to 10000000, the exponent form
      {9999999.5f, "  0.1000000E+08"},
      {1.25f, "   1.250000    "},
      {3.14159f, "   3.141590    "},
  };
  for (const auto& c : cases) EXPECT_EQ(free_real(c.value), c.text) << c.value;
}

TEST(FreeFormReal, ExponentFormOutsideTheFixedRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {1.0e6f * 10.0f, "  0.1000000E+08"},
      {12345678.0f, "  0.1234568E+08"},
      {-12345678.0f, " -0.1234568E+08"},
      {0.05f, "  0.5000000E-01"},
      {0.099999994f, "  0.9999999E-01"},  // the float just below 0.1
      {1.0e-5f, "  0.1000000E-04"},
      {-3.4028235e38f, " -0.3402823E+39"},
      {1.0e-45f, "  0.1401298E-44"},  // the smallest subnormal
      {1.17549435e-38f, "  0.1175494E-37"},
      {1.0e-30f, "  0.1000000E-29"},
      {1.0e6f * 1.0e6f, "  0.1000000E+13"},
      {0.0f, "   0.000000    "},
      {-0.0f, "   0.000000    "},
      {inf, " Infinity      "},
      {-inf, " -Infinity     "},
      {std::nanf(""), " NaN           "},
  };
  for (const auto& c : cases) EXPECT_EQ(free_real(c.value), c.text) << c.value;
}

TEST(FreeFormReal, SevenDigitHalfwayCasesRoundAwayFromZero) {
  // 0.12345675 is not a float; 1.2345675 is not either, but 0.5 steps are
  // exact at these magnitudes: 1234567.5 has an eighth digit of exactly 5.
  EXPECT_EQ(free_real(1234567.5f), "   1234568.    ");
  EXPECT_EQ(free_real(-1234567.5f), "  -1234568.    ");
  EXPECT_EQ(free_real(1234568.5f), "   1234569.    ");  // not to even
  EXPECT_EQ(free_real(0.125f * 1.0f), "  0.1250000    ");
  // 2^-24 = 5.9604644775390625e-08: the eighth digit is 4, rounds down
  EXPECT_EQ(free_real(5.9604644775390625e-08f), "  0.5960464E-07");
}

}  // namespace
