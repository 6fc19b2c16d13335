// Sizing of the bars as solid rods or thin-walled tubes, and their weights.
#include "truss/bar_sizing.hpp"

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace structural::truss::detail {

namespace {

// Rounds a double-precision expression to the single precision it is stored in.
constexpr float stored(double x) { return static_cast<float>(x); }

using sizing::MAX_UPDATES;
using sizing::T;
using sizing::TOLERANCE;
using sizing::TUBE_START;

// The tube iteration of two tubes at once, one in each lane of a pair of
// doubles: each lane makes exactly the double-precision operations of one
// tube on its own, in the same order, so that SSE2 on x86 and Advanced SIMD
// on aarch64 do both tubes in one instruction. Elsewhere the compiler makes
// the same operations one lane at a time.
using Lanes = double __attribute__((vector_size(16)));
using LaneFloats = float __attribute__((vector_size(8)));
using LaneMask = decltype(Lanes{} < Lanes{});  // all ones where true

// Each lane rounded to the single precision it is stored in, and back.
// __builtin_convertvector makes the same two conversions everywhere; the
// x86 and aarch64 forms spare the compiler's moves between them.
inline Lanes stored(Lanes x) {
#if defined(__SSE2__)
  return _mm_cvtps_pd(_mm_cvtpd_ps(x));
#elif defined(__aarch64__)
  return vcvt_f64_f32(vcvt_f32_f64(x));
#else
  return __builtin_convertvector(__builtin_convertvector(x, LaneFloats), Lanes);
#endif
}

// Bit l set where lane l of the mask is: the lanes' flags as one small
// integer.
inline int lane_bits(LaneMask m) {
#if defined(__SSE2__)
  return _mm_movemask_pd(reinterpret_cast<__m128d>(m));
#else
  return int(m[0] & 1) | int(m[1] & 2);
#endif
}
constexpr int BOTH_LANES = 3;

// The powers and the slope at the start a = 0.2 are the same for every tube:
// they are worked out here, at compile time, in the double-precision
// operations the iteration makes (which round to nearest, as at run time),
// so that the first step only subtracts g and divides.
constexpr double START = TUBE_START;
constexpr double START_OUTER = START + double(T);
constexpr double START_OUTER2 = START_OUTER * START_OUTER;
constexpr double START_INNER2 = START * START;
constexpr double START_POWERS = (START_OUTER2 * START_OUTER2) - (START_INNER2 * START_INNER2);
constexpr float START_SLOPE = stored(((START_OUTER * START_OUTER2) * 4.0) - ((START * START_INNER2) * 4.0));

// The step of each lane that has not settled, +0 in a settled lane: a - +0
// is a for every radius (-0, infinities and NaNs too), so a settled lane
// keeps its radius through the other lane's updates.
inline Lanes unless_settled(LaneMask settled, Lanes step) {
  return reinterpret_cast<Lanes>(~settled & reinterpret_cast<LaneMask>(step));
}

// Inner radius a of a tube with (a + t)^4 - a^4 = g, by Newton's method from
// a = 0.2, for the two tubes in the lanes of g. The outer and inner powers
// are kept in double so the difference of two nearly equal fourth powers
// keeps its digits; the residual and slope are stored. The test is signed:
// from the start above the root the residual falls towards 0 from above.
// A lane whose residual is below the tolerance keeps its radius while the
// other lane goes on (its residual, made again from the same radius, stays
// below); without convergence the 25th update is used. settled_lanes_out gets bit l
// set where lane l settled (lane_bits).
//
// The slope (a + t)^3 * 4 - a^3 * 4 is formed as ((a + t)^3 - a^3) * 4, one
// multiplication less and the same value: scaling by 4 is exact and commutes
// with the rounding of the difference as long as nothing overflows or
// underflows. For any single-precision a (and a + t) the cubes in double lie
// between 2^-447 and 2^385 in magnitude, or are zero, infinite or NaN, so
// their difference is exact zero or at least 2^-499, far from the subnormal
// and overflow ranges of double; infinities and NaNs give NaN in both forms.
void tube_radii_pair(Lanes g, Lanes& radii, int& settled_lanes_out) {
  Lanes a = {START, START};
  const Lanes first_residual = stored(START_POWERS - g);
  LaneMask settled = first_residual < double(TOLERANCE);
  int settled_lanes = lane_bits(settled);
  if (settled_lanes != BOTH_LANES) {
    a = stored(START - unless_settled(settled, first_residual / double(START_SLOPE)));
    for (int update = 1; update < MAX_UPDATES; ++update) {
      const Lanes m = a + double(T);
      const Lanes m2 = m * m;
      const Lanes a2 = a * a;
      const Lanes residual = stored(((m2 * m2) - (a2 * a2)) - g);
      settled = residual < double(TOLERANCE);
      settled_lanes = lane_bits(settled);
      if (settled_lanes == BOTH_LANES) break;
      const Lanes d = stored(((m * m2) - (a * a2)) * 4.0);
      a = stored(a - unless_settled(settled, residual / d));
    }
  }
  radii = a;
  settled_lanes_out = settled_lanes;
}

// size_bar for each of the bars (at most BARS_COUNT): every bar's checks
// first; a bar whose buckling check asks for a tube waits for its tube
// iteration, and the waiting tubes then go two at a time, in bar order.
void size_each_bar(std::span<const float> FORCES, std::span<const float> LENGTHS, std::span<BarSize> sizes) {
  std::size_t tubes = 0;
  std::size_t tube_bar[BARS_COUNT];
  StressCheck<float> tube_stress[BARS_COUNT];
  float tube_g[BARS_COUNT];
  for (std::size_t b = 0; b < FORCES.size(); ++b) {
    const float F = FORCES[b];
    const float L = LENGTHS[b];
    if (F < 0.0f) {
      sizes[b] = BarSize{true, tension_radius(F), true};
      continue;
    }
    const StressCheck<float> stress = stress_check<float>(F);
    const float g = buckling_power(F, L);
    if (g <= sizing::T4) {
      sizes[b] = governing_size<float>(stress, true, buckling_rod_radius(g), true);
      continue;
    }
    tube_bar[tubes] = b;
    tube_stress[tubes] = stress;
    tube_g[tubes] = g;
    ++tubes;
  }
  float tube_radii[BARS_COUNT];
  bool tube_settled[BARS_COUNT];
  tube_radii_for_buckling({tube_g, tubes}, {tube_radii, tubes}, {tube_settled, tubes});
  for (std::size_t t = 0; t < tubes; ++t) {
    sizes[tube_bar[t]] = governing_size<float>(tube_stress[t], false, tube_radii[t], tube_settled[t]);
  }
}

}  // namespace

void tube_radii_for_buckling(std::span<const float> g, std::span<float> radii, std::span<bool> settled) {
  const std::size_t n = g.size();
  for (std::size_t i = 0; i < n; i += 2) {
    // An odd last tube fills both lanes.
    const std::size_t j = (i + 1 < n) ? i + 1 : i;
    Lanes a;
    int lanes;
    tube_radii_pair(Lanes{g[i], g[j]}, a, lanes);
    radii[i] = static_cast<float>(a[0]);
    settled[i] = (lanes & 1) != 0;
    radii[j] = static_cast<float>(a[1]);
    settled[j] = (lanes & 2) != 0;
  }
}

BarSize size_bar(const float& FORCE, const float& LENGTH) {
  BarSize size;
  size_each_bar({&FORCE, 1}, {&LENGTH, 1}, {&size, 1});
  return size;
}

void size_bars(std::span<const float, BARS_COUNT> FORCES, std::span<const float, BARS_COUNT> LENGTHS,
               std::span<BarSize, BARS_COUNT> sizes) {
  size_each_bar(FORCES, LENGTHS, sizes);
}

}  // namespace structural::truss::detail
