#pragma once
// The tubes' buckling iteration over a vector of TUBES doubles, one tube in
// each lane: each lane makes exactly the double-precision operations of one
// tube on its own, in the same order, so that SSE2 on x86 and Advanced SIMD
// on aarch64 take two tubes in one instruction. The float instance of the
// sizing (bar_sizing.cpp) takes its tubes one pair at a time; the library's
// batch takes the tubes of several designs four pairs at a time, side by
// side, so that their divisions overlap. Elsewhere the compiler makes the
// same operations one lane at a time.
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "truss/bar_sizing_formulas.hpp"

namespace structural::truss::detail::tubes {
// A file compiled for AVX2 (the library's second copy of its lanes) takes
// these functions in a namespace of their own: they take plain vectors of
// doubles, so the copies of both instruction sets would otherwise share
// their names, and where the compiler keeps one out of line the linker
// could take the AVX2 one for code that runs on any CPU.
#if defined(__AVX2__)
inline namespace avx2 {
#else
inline namespace baseline {
#endif

// Two doubles, one tube in each lane, and a mask of all ones where true.
using Lanes = double __attribute__((vector_size(2 * sizeof(double))));
using LaneFloats = float __attribute__((vector_size(2 * sizeof(float))));
using LaneMask = decltype(Lanes{} < Lanes{});

// The pairs the batch takes at once: four, whose iterations overlap (each
// pair's steps wait on its divisions; the other pair's fill the wait).
inline constexpr int BATCH_PAIRS = 4;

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

using sizing::MAX_UPDATES;
using sizing::T;
using sizing::TOLERANCE;
using sizing::TUBE_START;

// The powers and the slope at the start a = 0.2 are the same for every tube:
// they are worked out here, at compile time, in the double-precision
// operations the iteration makes (which round to nearest, as at run time),
// so that the first step only subtracts g and divides.
inline constexpr double START = TUBE_START;
inline constexpr double START_OUTER = START + double(T);
inline constexpr double START_OUTER2 = START_OUTER * START_OUTER;
inline constexpr double START_INNER2 = START * START;
inline constexpr double START_POWERS = (START_OUTER2 * START_OUTER2) - (START_INNER2 * START_INNER2);
inline constexpr float START_SLOPE =
    static_cast<float>(((START_OUTER * START_OUTER2) * 4.0) - ((START * START_INNER2) * 4.0));

// The step of each lane that has not settled, +0 in a settled lane: a - +0
// is a for every radius (-0, infinities and NaNs too), so a settled lane
// keeps its radius through the other lanes' updates.
inline Lanes unless_settled(LaneMask settled, Lanes step) {
  return reinterpret_cast<Lanes>(~settled & reinterpret_cast<LaneMask>(step));
}

// Inner radius a of a tube with (a + t)^4 - a^4 = g, by Newton's method from
// a = 0.2, for the tubes in the lanes of PAIRS pairs g[k], made side by
// side. The outer and inner powers are kept in double so the difference of
// two nearly equal fourth powers keeps its digits; the residual and slope
// are stored. The test is signed: from the start above the root the
// residual falls towards 0 from above. A lane whose residual is below the
// tolerance keeps its radius while the other lanes go on (its residual,
// made again from the same radius, stays below); without convergence the
// 25th update is used. settled_lanes_out gets bit 2k + l set where lane l
// of pair k settled (lane_bits).
//
// The slope (a + t)^3 * 4 - a^3 * 4 is formed as ((a + t)^3 - a^3) * 4, one
// multiplication less and the same value: scaling by 4 is exact and commutes
// with the rounding of the difference as long as nothing overflows or
// underflows. For any single-precision a (and a + t) the cubes in double lie
// between 2^-447 and 2^385 in magnitude, or are zero, infinite or NaN, so
// their difference is exact zero or at least 2^-499, far from the subnormal
// and overflow ranges of double; infinities and NaNs give NaN in both forms.
template <int PAIRS>
inline void radii_in_pairs(const Lanes (&g)[PAIRS], Lanes (&radii)[PAIRS], int& settled_lanes_out) {
  constexpr int ALL = (1 << (2 * PAIRS)) - 1;
  Lanes a[PAIRS];
  Lanes first_residual[PAIRS];
  LaneMask settled[PAIRS];
  int settled_lanes = 0;
  for (int k = 0; k < PAIRS; ++k) {
    a[k] = Lanes{START, START};
    first_residual[k] = stored(START_POWERS - g[k]);
    settled[k] = first_residual[k] < double(TOLERANCE);
    settled_lanes |= lane_bits(settled[k]) << (2 * k);
  }
  if (settled_lanes != ALL) {
    for (int k = 0; k < PAIRS; ++k)
      a[k] = stored(START - unless_settled(settled[k], first_residual[k] / double(START_SLOPE)));
    for (int update = 1; update < MAX_UPDATES; ++update) {
      Lanes m[PAIRS], m2[PAIRS], a2[PAIRS], residual[PAIRS];
      settled_lanes = 0;
      for (int k = 0; k < PAIRS; ++k) {
        m[k] = a[k] + double(T);
        m2[k] = m[k] * m[k];
        a2[k] = a[k] * a[k];
        residual[k] = stored(((m2[k] * m2[k]) - (a2[k] * a2[k])) - g[k]);
        settled[k] = residual[k] < double(TOLERANCE);
        settled_lanes |= lane_bits(settled[k]) << (2 * k);
      }
      if (settled_lanes == ALL) break;
      for (int k = 0; k < PAIRS; ++k) {
        const Lanes d = stored(((m[k] * m2[k]) - (a[k] * a2[k])) * 4.0);
        a[k] = stored(a[k] - unless_settled(settled[k], residual[k] / d));
      }
    }
  }
  for (int k = 0; k < PAIRS; ++k) radii[k] = a[k];
  settled_lanes_out = settled_lanes;
}

// For each g[i] of n, the inner radius radii[i] and whether it settled,
// 2 PAIRS tubes at a time; a short last group repeats its last tube in the
// lanes it leaves. Each tube gets the radius it would get on its own.
template <int PAIRS>
inline void radii_for_buckling(const float* g, std::size_t n, float* radii, bool* settled) {
  constexpr std::size_t TUBES = 2 * PAIRS;
  for (std::size_t i = 0; i < n; i += TUBES) {
    Lanes lanes_g[PAIRS];
    for (std::size_t k = 0; k < PAIRS; ++k) {
      const std::size_t first = i + 2 * k < n ? i + 2 * k : n - 1;
      const std::size_t second = i + 2 * k + 1 < n ? i + 2 * k + 1 : n - 1;
      lanes_g[k] = Lanes{g[first], g[second]};
    }
    Lanes a[PAIRS];
    int lanes;
    radii_in_pairs<PAIRS>(lanes_g, a, lanes);
    for (std::size_t l = 0; l < TUBES && i + l < n; ++l) {
      radii[i + l] = static_cast<float>(a[l / 2][l % 2]);
      settled[i + l] = ((lanes >> l) & 1) != 0;
    }
  }
}

}  // inline namespace
}  // namespace structural::truss::detail::tubes

namespace structural::truss::detail {

// size_bar for every bar of several designs at once, one design in each
// lane of a pack of float lanes (library/pack.hpp), the branches as selects
// of each lane: every bar's checks first, in lanes; then the tubes that the
// buckling checks ask for, of every bar and lane (the
// iteration of each tube is its own, whatever its neighbours), 2 PAIRS at a
// time; then the
// governing size of each bar, in lanes. Each lane gets the sizes size_bars
// gives its design.
template <int PAIRS, class Scalar>
void size_bars_in_lanes(std::span<const Scalar, BARS_COUNT> FORCES, std::span<const Scalar, BARS_COUNT> LENGTHS,
                        std::span<BasicBarSize<Scalar>, BARS_COUNT> sizes) {
  static_assert(in_lanes<Scalar>);
  constexpr int LANES = sizeof(Scalar) / sizeof(float);  // a pack is its float lanes
  using Mask = Truth<Scalar>;
  StressCheck<Scalar> stress[BARS_COUNT];
  Mask rods[BARS_COUNT];
  Scalar rod_radius[BARS_COUNT];
  float tube_g[BARS_COUNT * LANES];
  int tube_at[BARS_COUNT * LANES];  // bar * LANES + lane
  std::size_t tubes = 0;
  // A bar in tension in every lane skips the compression checks, and one in
  // tension in no lane the tension rod, whose values the selects would drop
  // (in a population a bar mostly pulls, or pushes, in all of its designs).
  using Masks = structural::detail::mask_ops<Scalar>;
  bool all_tension[BARS_COUNT];
  for (int b = 0; b < BARS_COUNT; ++b) {
    const Scalar& F = FORCES[b];
    const Mask tension = F < 0.0f;
    all_tension[b] = Masks::every(tension);
    if (all_tension[b]) continue;
    stress[b] = stress_check<Scalar>(F);
    const Scalar g = buckling_power(F, LENGTHS[b]);
    rods[b] = g <= sizing::T4;
    rod_radius[b] = buckling_rod_radius(g, ~tension & rods[b]);
    const Mask tube = ~tension & ~rods[b];
    for (int l = 0; l < LANES; ++l) {
      if (tube[l] != 0) {
        tube_g[tubes] = g.v[l];
        tube_at[tubes] = b * LANES + l;
        ++tubes;
      }
    }
  }
  float radii[BARS_COUNT * LANES];
  bool settled[BARS_COUNT * LANES];
  tubes::radii_for_buckling<PAIRS>(tube_g, tubes, radii, settled);
  Scalar tube_radius[BARS_COUNT];
  Mask tube_settled[BARS_COUNT];
  for (int b = 0; b < BARS_COUNT; ++b) {
    tube_radius[b] = Scalar(0.0f);
    tube_settled[b] = Scalar(0.0f) == 0.0f;  // all ones: a rod is settled
  }
  for (std::size_t t = 0; t < tubes; ++t) {
    const int b = tube_at[t] / LANES;
    const int l = tube_at[t] % LANES;
    tube_radius[b].v[l] = radii[t];
    tube_settled[b][l] = settled[t] ? -1 : 0;
  }
  for (int b = 0; b < BARS_COUNT; ++b) {
    const Scalar& F = FORCES[b];
    const Mask tension = F < 0.0f;
    if (all_tension[b]) {
      sizes[b] = BasicBarSize<Scalar>{tension, tension_radius(F), tension};
      continue;
    }
    const BasicBarSize<Scalar> checked =
        governing_size<Scalar>(stress[b], rods[b], select(rods[b], rod_radius[b], tube_radius[b]), tube_settled[b]);
    sizes[b] = BasicBarSize<Scalar>{tension | checked.solid,
                                    !Masks::any(tension) ? checked.r : select(tension, tension_radius(F), checked.r),
                                    tension | checked.settled};
  }
}

}  // namespace structural::truss::detail
