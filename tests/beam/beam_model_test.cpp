/*
 * Checks the beam model's volume and its 21 constraints for given segment heights and widths
 * against expected results. Worked designs go through shown(), which evaluates them and renders
 * each result as text, so a difference in the sixth decimal fails the test. The other tests call
 * the model directly and compare the stored floats, because they look at exact bits, NaN,
 * infinities and signs that the six-decimal text would blur. Each test fills its own arrays, so
 * the order of the tests does not matter.
 */
#include "beam/beam_model.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "records/render.hpp"

namespace records = structural::records;

namespace beam = structural::beam::detail;

namespace {

// The results as BeamOut.txt shows them: (F15.6) without the leading blanks.
std::array<std::string, 22> shown(const float (&heights)[5], const float (&widths)[5]) {
  float volume;
  float constraints[21];
  beam::EVALUATE_BEAM(heights, widths, beam::STANDARD_BEAM, volume, constraints);
  std::array<std::string, 22> out;
  for (int i = 0; i < 22; ++i) {
    // Exactly 15 characters with no terminating zero, so the string below needs the explicit
    // length.
    char field[15];
    // Result 0 is the volume and result i is constraints[i - 1], so g[5] of the other tests is
    // results[6] here.
    records::render_fixed(field, records::FixedField(15, 6), i == 0 ? volume : constraints[i - 1]);
    std::string text(field, 15);
    out[static_cast<std::size_t>(i)] = text.substr(text.find_first_not_of(' '));
  }
  return out;
}

// The expected texts carry no leading blanks and stand in the order shown() returns: the volume
// first, then the constraints.
struct WorkedExample {
  float heights[5];
  float widths[5];
  std::array<const char*, 22> results;
};

TEST(EvaluateBeam, WorkedExamplesToTheLastDigit) {
  // In the first design the volume is 100 * 3 * (60 + 55 + 50 + 45 + 40) = 75000, and results[17]
  // is 5 - 60 = -55.
  const WorkedExample examples[] = {
      {{60, 55, 50, 45, 40},
       {3, 3, 3, 3, 3},
       {"75000.000000", "-0.007937", "-0.055490", "-0.142857", "-0.294533", "-0.553571", "-0.500507",
        "0.000000", "-5.000000", "-10.000000", "-15.000000", "-20.000000", "-2.000000", "-2.000000",
        "-2.000000", "-2.000000", "-2.000000", "-55.000000", "-50.000000", "-45.000000", "-40.000000",
        "-35.000000"}},
      {{5, 5, 5, 5, 5},
       {1, 1, 1, 1, 1},
       {"2500.000000", "427.571442", "341.857147", "256.142853", "170.428574", "84.714287", "1998.999878",
        "-15.000000", "-15.000000", "-15.000000", "-15.000000", "-15.000000", "0.000000", "0.000000",
        "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
      {{7.3f, 6.1f, 5.9f, 5.2f, 5.05f},
       {1.3f, 1.2f, 1.1f, 1.05f, 1.01f},
       {"3386.050049", "153.658630", "190.960693", "166.887253", "149.947983", "82.193436", "790.326660",
        "-18.699999", "-17.900002", "-16.100000", "-15.799999", "-15.150000", "-0.300000", "-0.200000",
        "-0.100000", "-0.050000", "-0.010000", "-2.300000", "-1.100000", "-0.900000", "-0.200000",
        "-0.050000"}},
  };
  for (const auto& e : examples) {
    auto results = shown(e.heights, e.widths);
    for (int i = 0; i < 22; ++i)
      EXPECT_EQ(results[static_cast<std::size_t>(i)], e.results[static_cast<std::size_t>(i)])
          << "record " << i + 1 << " of the design with height 1 = " << e.heights[0];
  }
}

TEST(EvaluateBeam, TipDeflectionIsStoredBeforeNormalising) {
  // All heights 5, widths 1: the stored tip deflection 999.99993896484375
  // gives g(6) = 1998.999878 (single-precision arithmetic would give ...756).
  const float heights[5] = {5, 5, 5, 5, 5};
  const float widths[5] = {1, 1, 1, 1, 1};
  float volume;
  float g[21];
  beam::EVALUATE_BEAM(heights, widths, beam::STANDARD_BEAM, volume, g);
  // The quotient and the difference are taken in double and rounded once, so exact equality is the
  // right comparison.
  EXPECT_EQ(g[5], static_cast<float>((999.99993896484375 / 0.5) - 1.0));
}

TEST(EvaluateBeam, DegenerateSizesGiveNonFiniteValues) {
  const float zeros[5] = {0, 0, 0, 0, 0};
  float volume;
  float g[21];
  beam::EVALUATE_BEAM(zeros, zeros, beam::STANDARD_BEAM, volume, g);
  EXPECT_EQ(volume, 0.0f);
  // NaN compares unequal even to itself, so EXPECT_EQ could not check these.
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(std::isnan(g[k])) << k;
  EXPECT_EQ(g[5], INFINITY);
  for (int k = 6; k < 11; ++k) EXPECT_EQ(g[k], 0.0f);
  for (int k = 11; k < 16; ++k) EXPECT_EQ(g[k], 1.0f);
  for (int k = 16; k < 21; ++k) EXPECT_EQ(g[k], 5.0f);

  // A zero width with positive heights: infinite stress from that segment on.
  const float heights[5] = {60, 55, 50, 45, 40};
  const float widths[5] = {3, 3, 0, 0, 0};
  beam::EVALUATE_BEAM(heights, widths, beam::STANDARD_BEAM, volume, g);
  EXPECT_TRUE(std::isfinite(g[1]));
  // The range runs to g[5], so the tip deflection must be infinite along with the stresses g[2] to
  // g[4].
  for (int k = 2; k < 6; ++k) EXPECT_EQ(g[k], INFINITY) << k;

  // A negative height is evaluated as it is: a negative second moment, and
  // the stress keeps its sign because height and moment change sign together.
  const float negative[5] = {-60, 55, 50, 45, 40};
  const float threes[5] = {3, 3, 3, 3, 3};
  float positive_g[21];
  beam::EVALUATE_BEAM(heights, threes, beam::STANDARD_BEAM, volume, positive_g);
  beam::EVALUATE_BEAM(negative, threes, beam::STANDARD_BEAM, volume, g);
  EXPECT_EQ(g[0], positive_g[0]);
  // The second call has overwritten volume, so this is the negative design's: 100 * 3 * (-60 +
  // 190) = 39000.
  EXPECT_EQ(volume, 39000.0f);
  // 5 - (-60) = 65.
  EXPECT_EQ(g[16], 65.0f);
}

}  // namespace
