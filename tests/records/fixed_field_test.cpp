// Fixed-point fields (Fw.d): the exact stored value at d decimals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/real_fields.hpp"
#include "records/render.hpp"

namespace records = structural::records;

namespace {

using records::render_fixed;

std::string fixed(int w, int d, float v) {
  std::string out(static_cast<std::size_t>(w), '?');
  render_fixed(out.data(), records::FixedField(w, d), v);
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

// A field known when compiled renders as render_fixed in the same field: its
// constants must not change a character. Values spread over every exponent
// and sign, both zeros, the ends of the short path and the non-finite ones.
template <int W, int D>
void expect_same_as_run_time_field(const std::vector<float>& values) {
  for (float v : values) {
    std::string known(W, '?');
    records::FixedFieldOf<W, D>::render(known.data(), v);
    ASSERT_EQ(known, fixed(W, D, v)) << "F" << W << "." << D << " of bits " << std::bit_cast<std::uint32_t>(v);
  }
}

TEST(FixedPointField, AFieldKnownWhenCompiledRendersAsAtRunTime) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.0078125f, 99999.99f, 99999.999f, 1000.0f,
                               999.999995f, 1.0e8f, 16777215.0f, 8388608.0f, 8388607.5f, 1.0e-20f, 1.0e-45f,
                               3.4028235e38f, std::numeric_limits<float>::infinity(), std::nanf("")};
  std::uint32_t bits = 12345;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    values.push_back(std::bit_cast<float>(bits));
    // Magnitudes the programs write: 2^-20 to 2^24.
    values.push_back(std::bit_cast<float>((bits & 0x807FFFFFu) | ((107u + (bits >> 23) % 44u) << 23)));
  }
  expect_same_as_run_time_field<15, 5>(values);  // trussplot.out
  expect_same_as_run_time_field<15, 6>(values);  // BeamOut.txt
  expect_same_as_run_time_field<10, 1>(values);  // the narrowest and widest fields of the short path
  expect_same_as_run_time_field<16, 7>(values);
  expect_same_as_run_time_field<8, 2>(values);  // fields of the general path alone
  expect_same_as_run_time_field<20, 0>(values);
}

TEST(FixedPointField, FieldsOutOfRangeAreRefusedWhenMade) {
  static_assert(records::FixedField(15, 19).decimals() == 19);  // made at compile time
  EXPECT_THROW(records::FixedField(15, 20), std::invalid_argument);
  EXPECT_THROW(records::FixedField(15, -1), std::invalid_argument);
  EXPECT_THROW(records::FixedField(0, 0), std::invalid_argument);
}

}  // namespace
