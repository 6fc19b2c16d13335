// The bar sizing against the one-bar-at-a-time form it replaces, bit for bit:
// the tube iteration, made two tubes at a time, over a sweep of the whole
// single-precision range of g, and size_bar and size_bars over random forces
// and lengths that reach every branch of the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "truss/bar_sizing.hpp"

namespace truss = structural::truss::detail;

namespace {

// The sizing as it was: each bar on its own, each tube iterated alone.
namespace one_at_a_time {

float stored(double x) { return static_cast<float>(x); }

constexpr float SIGMA = 1.427e8f;
constexpr float E = 2.1e11f;
constexpr float PI = 3.1415927f;
constexpr float T = 0.001f;
constexpr float T2 = 1.0000001e-6f;
constexpr float PI3 = 31.006279f;
constexpr float T4 = 1.0000002e-12f;
constexpr float TUBE_START = 0.2f;
constexpr float TOLERANCE = 1e-12f;
constexpr int MAX_UPDATES = 25;

float tube_radius_for_buckling(float g, bool& settled) {
  float a = TUBE_START;
  for (int update = 0; update < MAX_UPDATES; ++update) {
    const double m = double(a) + double(T);
    const double m2 = m * m;
    const double a2 = double(a) * double(a);
    const float residual = stored(((m2 * m2) - (a2 * a2)) - double(g));
    if (residual < TOLERANCE) return a;
    const float d = stored(((m * m2) * 4.0) - ((double(a) * a2) * 4.0));
    a = stored(double(a) - double(residual) / double(d));
  }
  settled = false;
  return a;
}

truss::BarSize size_bar(float F, float L) {
  truss::BarSize size{true, 0.0f, true};
  if (F < 0.0f) {
    size.r = stored(std::sqrt(double(-F) / double(PI) / double(SIGMA)));
    return size;
  }
  const float q = stored(double(F) / double(PI) / double(SIGMA));
  const bool stress_solid = q < T2;
  const float rs = stress_solid ? stored(std::sqrt(double(q))) : stored((double(q) - double(T2)) * 0.5 / double(T));
  const float g = stored(double(L) * double(F) * double(L) * 4.0 / double(PI3) / double(E));
  const bool buckling_solid = g <= T4;
  const float rb = buckling_solid ? stored(std::pow(double(g), 0.25)) : tube_radius_for_buckling(g, size.settled);
  size.solid = stress_solid && buckling_solid;
  if (stress_solid == buckling_solid) {
    size.r = (rs < rb) ? rb : rs;
  } else {
    size.r = stress_solid ? rb : rs;
  }
  return size;
}

}  // namespace one_at_a_time

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

// Runs the tube iteration over G in batches of an odd length, so that every
// tube is paired with others of other iteration counts and the last of each
// batch fills both lanes, and checks each radius and settled flag against the
// tube iterated alone. Returns how many tubes did not settle.
int expect_same_tube_radii(std::vector<float> G) {
  std::shuffle(G.begin(), G.end(), std::mt19937(12345));
  constexpr std::size_t BATCH = 27;
  float radii[BATCH];
  bool settled[BATCH];
  int unsettled = 0;
  int failures = 0;
  for (std::size_t start = 0; start < G.size(); start += BATCH) {
    const std::size_t n = std::min(BATCH, G.size() - start);
    const std::span<const float> batch(G.data() + start, n);
    truss::tube_radii_for_buckling(batch, {radii, n}, {settled, n});
    for (std::size_t i = 0; i < n; ++i) {
      bool expected_settled = true;
      const float expected = one_at_a_time::tube_radius_for_buckling(batch[i], expected_settled);
      if (!expected_settled) ++unsettled;
      if (bits(radii[i]) != bits(expected) || settled[i] != expected_settled) {
        if (++failures <= 10) {
          ADD_FAILURE() << "g " << std::hexfloat << batch[i] << " (bits 0x" << std::hex << bits(batch[i])
                        << "): radius " << std::hexfloat << radii[i] << " settled " << settled[i] << ", alone "
                        << expected << " settled " << expected_settled;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
  return unsettled;
}

TEST(BarSizing, TubeIterationInPairsGivesEachTubesBitsForEveryNineHundredNinetySeventhFloat) {
  // Every 997th bit pattern (so that the low mantissa bits vary too) from
  // t^4, where the checks begin to hand g on, to +infinity and on through
  // the NaNs. More sparsely the g the checks never hand on, which still
  // iterates (to the negative roots): up to t^4, and below zero, where most
  // does not settle.
  const std::uint32_t t4 = bits(1.0000002e-12f);
  std::vector<float> G;
  for (std::uint32_t b = 0; b < t4; b += 9973) G.push_back(from_bits(b));
  for (std::uint32_t b = t4; b < 0x80000000u; b += 997) G.push_back(from_bits(b));
  for (std::uint64_t b = 0x80000000u; b <= 0xFFFFFFFFu; b += 100003) G.push_back(from_bits(std::uint32_t(b)));
  const int unsettled = expect_same_tube_radii(G);
  EXPECT_GT(unsettled, 0);
}

TEST(BarSizing, TubeIterationInPairsGivesEachTubesBitsForEdgeValuesOfG) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> G = {
      0.0f, -0.0f, inf, -inf,
      std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::signaling_NaN(), from_bits(0x7FC12345u),
      std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
      from_bits(0x007FFFFFu), std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
      -std::numeric_limits<float>::max(),
  };
  // Neighbours of t^4, where the buckling check turns to a tube; of the
  // powers at the start, where the first residual turns negative; and of
  // values a few iterations into the range.
  const float T4 = 1.0000002e-12f;
  const float start_powers = static_cast<float>(std::pow(0.201, 4) - std::pow(0.2, 4));
  for (float centre : {T4, start_powers, 1e-11f, 1e-9f, 1e-7f, 1e-6f}) {
    std::uint32_t b = bits(centre);
    for (std::uint32_t k = b - 64; k <= b + 64; ++k) G.push_back(from_bits(k));
  }
  expect_same_tube_radii(G);
}

void expect_same_size(const truss::BarSize& got, const truss::BarSize& expected, float F, float L) {
  EXPECT_TRUE(got.solid == expected.solid && bits(got.r) == bits(expected.r) && got.settled == expected.settled)
      << "force " << std::hexfloat << F << " length " << L << ": solid " << got.solid << " r " << got.r
      << " settled " << got.settled << ", alone " << expected.solid << " " << expected.r << " " << expected.settled;
}

TEST(BarSizing, SizeBarAndSizeBarsGiveTheOneAtATimeBitsForRandomForcesAndLengths) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> exponent(-6.0f, 7.0f);
  std::uniform_real_distribution<float> length_exponent(-3.0f, 3.0f);
  std::uniform_int_distribution<std::uint32_t> any_bits;
  // Forces of either sign over 13 decades and lengths over 6 reach every
  // branch: tension, rod and tube by stress, rod and tube by buckling, and
  // tubes whose root lies above the start. One in eight values is any float
  // at all: NaNs, infinities, subnormals.
  auto force = [&] {
    if (any_bits(rng) % 8 == 0) return from_bits(any_bits(rng));
    const float magnitude = std::pow(10.0f, exponent(rng));
    return (any_bits(rng) % 3 == 0) ? -magnitude : magnitude;
  };
  auto length = [&] {
    if (any_bits(rng) % 8 == 0) return from_bits(any_bits(rng));
    return std::pow(10.0f, length_exponent(rng));
  };
  int kinds[2][2] = {};  // solid, settled
  for (int truss_count = 0; truss_count < 4000; ++truss_count) {
    float F[structural::truss::BARS_COUNT];
    float L[structural::truss::BARS_COUNT];
    for (int b = 0; b < structural::truss::BARS_COUNT; ++b) {
      F[b] = force();
      L[b] = length();
    }
    truss::BarSize sizes[structural::truss::BARS_COUNT];
    truss::size_bars(F, L, sizes);
    for (int b = 0; b < structural::truss::BARS_COUNT; ++b) {
      const truss::BarSize expected = one_at_a_time::size_bar(F[b], L[b]);
      expect_same_size(sizes[b], expected, F[b], L[b]);
      expect_same_size(truss::size_bar(F[b], L[b]), expected, F[b], L[b]);
      ++kinds[expected.solid][expected.settled];
    }
  }
  EXPECT_GT(kinds[1][1], 10000) << "rods";
  EXPECT_GT(kinds[0][1], 10000) << "settled tubes";
  EXPECT_GT(kinds[0][0], 100) << "unsettled tubes";
}

}  // namespace
