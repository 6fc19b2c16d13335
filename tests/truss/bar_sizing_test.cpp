// The bar sizing, a bar's checks (size_bar) and then SBARWGT2: each sizing
// branch against radii worked out from the mechanics (allowable stress on the
// section, Euler load of a pin-ended bar) in long double, and the edge cases
// of zero, negative zero and not-a-number forces.
#include "truss/bar_sizing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "tests/truss/truss_reference.hpp"

namespace {

using truss_test::size_and_weigh;

// The material and section data as the single-precision values the model uses.
constexpr long double PI = 3.1415927f;
constexpr long double SIGMA = 1.427e8f;
constexpr long double E = 2.1e11f;
constexpr long double T = 0.001f;
constexpr long double RHO = 7850.0L;

// Area of a solid rod needed for the allowable stress, as a radius.
long double stress_rod_radius(long double F) { return std::sqrt(F / (PI * SIGMA)); }

// Inner radius of a tube of wall T whose ring area pi((r+T)^2 - r^2) carries F.
long double stress_tube_radius(long double F) {
  return (F / (PI * SIGMA) - T * T) / (2.0L * T);
}

// Euler: F = pi^2 E I / L^2 with I = pi (ro^4 - ri^4) / 4, solved for ro^4 - ri^4.
long double euler_quartic(long double F, long double L) {
  return 4.0L * L * L * F / (PI * PI * PI * E);
}

long double buckling_rod_radius(long double F, long double L) {
  return std::pow(euler_quartic(F, L), 0.25L);
}

// Inner radius r with (r+T)^4 - r^4 = g + excess, by bisection (the left
// side grows with r).
long double buckling_tube_radius(long double F, long double L, long double excess = 0.0L) {
  const long double g = euler_quartic(F, L) + excess;
  long double lo = 0.0L, hi = 1.0L;
  for (int i = 0; i < 200; ++i) {
    const long double mid = (lo + hi) / 2.0L;
    const long double ro = mid + T;
    if (ro * ro * ro * ro - mid * mid * mid * mid < g) lo = mid; else hi = mid;
  }
  return (lo + hi) / 2.0L;
}

// The tube iteration starts above the root and stops once (r+T)^4 - r^4
// exceeds g by less than this, so its radius lies between the root for g and
// the root for g plus this.
constexpr long double TUBE_TOLERANCE = 1e-12f;

long double rod_weight(long double r, long double L) { return RHO * L * PI * r * r; }
long double tube_weight(long double r, long double L) {
  return RHO * L * PI * ((r + T) * (r + T) - r * r);
}

enum class Governs { StressRod, BucklingRod, StressTube, BucklingTube };

// About two single-precision steps: each value is rounded a few times on the way.
constexpr long double kRelTol = 3e-7L;

struct SizingCase {
  const char* name;
  float force;
  float length;
  float reference_radius;
  Governs governs;
};
// The case's name, not its bytes, in test names and failure messages.
void PrintTo(const SizingCase& c, std::ostream* os) { *os << c.name; }

// Branches were chosen by hand from the thresholds: the stress check asks for
// a tube from about 448 N of compression (pi sigma t^2), the buckling check
// from L^2 F of about 1.63 (t^4 pi^3 E / 4).
const SizingCase SIZING_CASES[] = {
    {"tension", -5000.0f, 2.0f, 0.0f, Governs::StressRod},
    {"tension_long_bar_never_buckles", -5000.0f, 500.0f, 0.0f, Governs::StressRod},
    {"rod_rod_stress_larger", 100.0f, 0.01f, 0.0f, Governs::StressRod},
    {"rod_rod_buckling_larger", 100.0f, 0.05f, 0.0f, Governs::BucklingRod},
    {"rod_stress_tube_buckling", 100.0f, 1.0f, 0.0f, Governs::BucklingTube},
    {"rod_stress_tube_buckling_long", 100.0f, 10.0f, 0.0f, Governs::BucklingTube},
    {"rod_stress_tube_buckling_very_long", 100.0f, 100.0f, 0.0f, Governs::BucklingTube},
    {"tube_stress_rod_buckling", 1000.0f, 0.01f, 0.0f, Governs::StressTube},
    {"tube_tube_buckling_larger", 1000.0f, 1.0f, 0.0f, Governs::BucklingTube},
    {"tube_tube_buckling_near_start", 1000.0f, 100.0f, 0.0f, Governs::BucklingTube},
    {"tube_tube_stress_larger", 1.0e5f, 0.05f, 0.0f, Governs::StressTube},
    {"reference_radius_below_rod", 100.0f, 0.05f, 1.0e-3f, Governs::BucklingRod},
    {"reference_radius_below_tube", 1000.0f, 1.0f, 0.02f, Governs::BucklingTube},
};

class BarSizing : public testing::TestWithParam<SizingCase> {};

TEST_P(BarSizing, RadiusAndWeightFollowTheGoverningCheck) {
  const SizingCase& c = GetParam();
  const long double F = c.force, L = c.length;
  const long double Rmin = 0.2L * c.reference_radius;

  // The radius the governing check asks for, as an interval.
  long double r_lo = 0.0L, r_hi = 0.0L;
  bool rod = true;
  switch (c.governs) {
    case Governs::StressRod: r_lo = r_hi = stress_rod_radius(std::fabs(F)); break;
    case Governs::BucklingRod: r_lo = r_hi = buckling_rod_radius(F, L); break;
    case Governs::StressTube: r_lo = r_hi = stress_tube_radius(F); rod = false; break;
    case Governs::BucklingTube:
      r_lo = buckling_tube_radius(F, L);
      r_hi = buckling_tube_radius(F, L, TUBE_TOLERANCE);
      rod = false;
      break;
  }
  // Rows with a reference radius keep the bar above the lower limit.
  ASSERT_GE(r_lo, Rmin) << "case table: the lower limit would govern";

  float weight = -1.0f;
  float radius = c.reference_radius;
  size_and_weigh(weight, c.force, c.length, radius);

  const long double w_lo = rod ? rod_weight(r_lo, L) : tube_weight(r_lo, L);
  const long double w_hi = rod ? rod_weight(r_hi, L) : tube_weight(r_hi, L);
  EXPECT_GE(weight, static_cast<double>(w_lo * (1.0L - kRelTol)));
  EXPECT_LE(weight, static_cast<double>(w_hi * (1.0L + kRelTol)));
  if (rod) {
    EXPECT_GE(radius, static_cast<double>(r_lo * (1.0L - kRelTol)));
    EXPECT_LE(radius, static_cast<double>(r_hi * (1.0L + kRelTol)));
  } else {
    EXPECT_EQ(radius, c.reference_radius) << "a tube leaves the reference radius";
  }
}

INSTANTIATE_TEST_SUITE_P(AllBranches, BarSizing, testing::ValuesIn(SIZING_CASES),
                         [](const testing::TestParamInfo<SizingCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(BarSizing, TensionRodIsTheSingleRoundedStressRadius) {
  const float forces[] = {-5000.0f, -1.0f, -123456.7f, -3.0e-3f};
  const float lengths[] = {2.0f, 0.37f, 1000.0f};
  for (float F : forces) {
    for (float L : lengths) {
      const float pi = 3.1415927f, sigma = 1.427e8f;
      const float r = static_cast<float>(std::sqrt(double(-F) / double(pi) / double(sigma)));
      float weight = 0.0f, radius = 0.0f;
      size_and_weigh(weight, F, L, radius);
      EXPECT_EQ(radius, r) << F << " " << L;
      EXPECT_EQ(weight, static_cast<float>(double(r) * double(pi) * double(r) * double(L) * 7850.0))
          << F << " " << L;
    }
  }
}

TEST(BarSizing, LowerLimitIsTheSinglePrecisionFifthOfTheReference) {
  const float reference = 0.0123f;
  const float Rmin = static_cast<float>(double(reference) * double(0.2f));
  const float pi = 3.1415927f;

  // A light tension bar and a light, short compression bar become rods of Rmin.
  for (float F : {-1.0f, 1.0f}) {
    float weight = 0.0f, radius = reference;
    size_and_weigh(weight, F, 0.5f, radius);
    EXPECT_EQ(radius, Rmin) << F;
    EXPECT_EQ(weight, static_cast<float>(double(Rmin) * double(pi) * double(Rmin) * 0.5 * 7850.0));
  }

  // A tube sized by stress alone gets the inner radius Rmin; RADIUS stays.
  float weight = 0.0f, radius = reference;
  size_and_weigh(weight, 1000.0f, 0.01f, radius);
  EXPECT_EQ(radius, reference);
  const double t = double(0.001f), t2 = double(1.0000001e-6f);
  EXPECT_EQ(weight, static_cast<float>((double(Rmin) * 2.0 * t + t2) * double(pi) * double(0.01f) * 7850.0));
}

TEST(BarSizing, ZeroForceGivesAnEmptyRodOrTheLowerLimit) {
  for (float zero : {0.0f, -0.0f}) {
    float weight = -1.0f, radius = 0.0f;
    size_and_weigh(weight, zero, 3.0f, radius);
    EXPECT_EQ(weight, 0.0f);
    EXPECT_EQ(radius, 0.0f);
    // sqrt(-0) is -0 and the larger of the two zero radii is the stress one,
    // so a negative zero force leaves a negative zero radius.
    EXPECT_EQ(std::signbit(radius), std::signbit(zero));

    float limited = 0.05f;
    size_and_weigh(weight, zero, 3.0f, limited);
    EXPECT_EQ(limited, static_cast<float>(double(0.05f) * double(0.2f)));
    EXPECT_GT(weight, 0.0f);
  }
}

TEST(BarSizing, NotANumberForceIsSizedAsATubeAndGivesNotANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  float weight = 0.0f, radius = 0.04f;
  size_and_weigh(weight, nan, 2.0f, radius);
  EXPECT_TRUE(std::isnan(weight));
  EXPECT_EQ(radius, 0.04f);
}

TEST(BarSizing, ThresholdsBetweenRodAndTube) {
  // A rod writes RADIUS, a tube leaves the marker that came in.
  struct Case { float force, length; bool rod; const char* what; };
  // 1.62783003 N over 1 m gives g exactly t^4; 448.305328 N gives q exactly t^2.
  const float F_g = 0x1.a0b978p+0f, F_q = 0x1.c04e2ap+8f;
  const Case cases[] = {
      {F_g, 1.0f, true, "g equal to t^4: buckling asks for a rod"},
      {std::nextafter(F_g, 2.0f), 1.0f, false, "g just above t^4: tube"},
      {std::nextafter(F_q, 0.0f), 0.01f, true, "q just below t^2: rod"},
      {F_q, 0.01f, false, "q equal to t^2: stress asks for a tube"},
  };
  for (const Case& c : cases) {
    float weight = 0.0f, radius = -1.0f;
    size_and_weigh(weight, c.force, c.length, radius);
    EXPECT_EQ(radius != -1.0f, c.rod) << c.what;
    // Both rods have a radius of nearly t: section pi t^2.
    if (c.rod) {
      EXPECT_NEAR(radius, 0.001, 1e-6) << c.what;
    }
  }
  // q exactly t^2 makes the stress tube's inner radius exactly 0.
  float weight = 0.0f, radius = -1.0f;
  size_and_weigh(weight, F_q, 0.01f, radius);
  EXPECT_EQ(weight, static_cast<float>(double(1.0000001e-6f) * double(3.1415927f) * double(0.01f) * 7850.0));
}

TEST(BarSizing, RootAboveTheStartValueStopsAtTheStart) {
  // The residual test is signed: when the buckling root lies above the start
  // value 0.2 the first residual is negative and the iteration ends there.
  const float F = 1.0e5f, L = 30.0f;
  ASSERT_GT(buckling_tube_radius(F, L), 0.2L);
  ASSERT_LT(stress_tube_radius(F), 0.2L);
  float weight = 0.0f, radius = 0.0f;
  size_and_weigh(weight, F, L, radius);
  const long double w = tube_weight(0.2f, L);
  EXPECT_NEAR(weight, static_cast<double>(w), 3e-7 * static_cast<double>(w));
  EXPECT_EQ(radius, 0.0f);
}

}  // namespace
