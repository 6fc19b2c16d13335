#include "records/render.hpp"
#include "records/remembered_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using records::render_fixed;
using records::render_free_real;
using records::render_integer;

std::string fixed(int w, int d, float v) {
  std::string out(static_cast<std::size_t>(w), '?');
  render_fixed(out.data(), records::FixedField(w, d), v);
  return out;
}

std::string integer(int w, std::int32_t v) {
  std::string out(static_cast<std::size_t>(w), '?');
  render_integer(out.data(), w, v);
  return out;
}

std::string free_real(float v) {
  std::string out(15, '?');
  render_free_real(out.data(), v);
  return out;
}

struct FixedCase {
  int width, decimals;
  float value;
  const char* text;
};

TEST(FixedPointField, RendersExactStoredValueRoundedHalfAwayFromZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const FixedCase cases[] = {
      {15, 6, 14000.0f, "   14000.000000"},
      {15, 6, 0.1f, "       0.100000"},
      {15, 6, -2.5f, "      -2.500000"},
      {15, 6, 1234567.875f, " 1234567.875000"},
      {15, 6, 12345678.0f, "12345678.000000"},
      {15, 6, -1234567.0f, "-1234567.000000"},
      {15, 6, -12345678.0f, "***************"},
      {15, 6, 1.0e9f, "***************"},
      {15, 6, 99999999.0f, "***************"},  // stored as 100000000
      {15, 5, 99999999.0f, "100000000.00000"},
      {15, 6, 0.0078125f, "       0.007813"},  // exactly halfway at the sixth decimal
      {15, 6, -0.0078125f, "      -0.007813"},
      {15, 5, 3.14159265f, "        3.14159"},
      {15, 5, -0.25f, "       -0.25000"},
      {15, 5, 123456789.0f, "123456792.00000"},
      {15, 5, 1.0e10f, "***************"},
      {15, 6, -0.0000001f, "      -0.000000"},
      {15, 6, 0.0f, "       0.000000"},
      {15, 6, -0.0f, "       0.000000"},
      {15, 6, inf, " Infinity      "},
      {15, 6, -inf, " -Infinity     "},
      {15, 6, std::nanf(""), " NaN           "},
      {15, 6, -std::nanf(""), " NaN           "},
      {15, 6, 1998.999878f, "    1998.999878"},
      {15, 6, 999.99993896484375f, "     999.999939"},
      {15, 6, 1.0e-45f, "       0.000000"},  // subnormal
      {15, 6, 3.4028235e38f, "***************"},
      {15, 6, 0.0000005f, "       0.000000"},  // stored just below halfway
      {15, 6, 0.00000050000005f, "       0.000001"},
      {15, 6, 16777215.0f, "16777215.000000"},
      {8, 6, 0.5f, "0.500000"},    // the field has room for the zero
      {8, 6, -0.5f, "-.500000"},   // no room for the zero: it is left out
      {7, 6, -0.5f, "*******"},
      {15, 0, 2.5f, "             3."},
      {15, 0, -0.4f, "            -0."},
      {30, 5, 1.0e20f, "   100000002004087734272.00000"},
      {25, 19, 0.1f, "    0.1000000014901161194"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.width, c.decimals, c.value), c.text) << "F" << c.width << "." << c.decimals << " of " << c.value;
  }
}

TEST(FixedPointField, RoundsEveryHalfwayValueAwayFromZero) {
  // k / 128 for odd k has seven decimals ending in 5: exactly halfway at six.
  for (int k = 1; k < 128; k += 2) {
    float v = static_cast<float>(k) / 128.0f;
    std::string millionths = std::to_string((k * 78125 + 5) / 10);  // rounded up
    std::string digits = "0." + std::string(6 - millionths.size(), '0') + millionths;
    EXPECT_EQ(fixed(15, 6, v), std::string(15 - digits.size(), ' ') + digits) << k;
    EXPECT_EQ(fixed(15, 6, -v), std::string(14 - digits.size(), ' ') + "-" + digits) << k;
  }
}

TEST(IntegerField, RightAlignsAndOverflowsToAsterisks) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{-1, "   -1"}, {29, "   29"}, {0, "    0"}, {12345, "12345"}, {-1234, "-1234"},
               {-12345, "*****"}, {100000, "*****"}, {-2147483647 - 1, "*****"}};
  for (const auto& c : cases) EXPECT_EQ(integer(5, c.value), c.text) << c.value;
  EXPECT_EQ(integer(11, -2147483647 - 1), "-2147483648");
  EXPECT_EQ(integer(12, 7), "           7");
  EXPECT_EQ(integer(12, -3), "          -3");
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


// Slot of a value in RememberedFields: the top five bits of the multiplicative
// hash of its bits. Used to build values that fight for one slot.
unsigned slot_of(float v) { return (std::bit_cast<std::uint32_t>(v) * 0x9E3779B1u) >> 27; }

// Values that repeat, values of one slot that evict each other, both zeros,
// NaN and the infinities: every field the memo gives must be the rendering.
std::vector<float> memo_values() {
  std::vector<float> values = {1.0f,  0.0f,  -0.0f, 1.0f,      0.0f,  -0.0f, 0.1585882e-1f, 7.0f,
                               -0.3f, 7.0f,  -0.3f, 1.0e-7f,   1.0e7f, -1.0e20f,
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1.0e-40f};
  // Three more values in the slot of 1.0, alternated with it.
  const unsigned target = slot_of(1.0f);
  int found = 0;
  for (float v = 1.0f; found < 3; v = std::nextafter(v, 2.0f)) {
    if (v != 1.0f && slot_of(v) == target) {
      values.push_back(v);
      values.push_back(1.0f);
      ++found;
    }
  }
  // And all again, after the evictions.
  const std::size_t n = values.size();
  values.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) values.push_back(values[i]);
  return values;
}

TEST(RememberedFields, EveryFieldIsTheRenderingOfItsValue) {
  records::RememberedFields free_form;
  records::RememberedFields f15_5(records::FixedField(15, 5));
  records::RememberedFields f8_2(records::FixedField(8, 2));
  records::RememberedFields f16_6(records::FixedField(16, 6));
  for (float v : memo_values()) {
    std::string out(15, '?');
    free_form.render(out.data(), v);
    EXPECT_EQ(out, free_real(v)) << v;
    out.assign(15, '?');
    f15_5.render(out.data(), v);
    EXPECT_EQ(out, fixed(15, 5, v)) << v;
    out.assign(8, '?');
    f8_2.render(out.data(), v);
    EXPECT_EQ(out, fixed(8, 2, v)) << v;
    out.assign(16, '?');
    f16_6.render(out.data(), v);
    EXPECT_EQ(out, fixed(16, 6, v)) << v;
  }
}


TEST(IntegerField, FreeFormSmallValuesAndTheirNeighbours) {
  // The free-form field lays out 0 to 99 itself; the values around that range
  // take the general rendering. Both must give the I12 field.
  for (std::int32_t v : {0, 1, 9, 10, 27, 99, 100, 101, -1, -9, -10, -99, -100, 2147483647, -2147483647 - 1}) {
    std::string out(12, '?');
    records::render_free_integer(out.data(), v);
    EXPECT_EQ(out, integer(12, v)) << v;
  }
}

}  // namespace
