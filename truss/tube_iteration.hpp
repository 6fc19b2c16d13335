#pragma once
// The tubes' buckling iteration over a vector of TUBES doubles, one tube in
// each lane: each lane makes exactly the double-precision operations of one
// tube on its own, in the same order, so that SSE2 on x86 and Advanced SIMD
// on aarch64 take two tubes in one instruction. The float instance of the
// sizing (bar_sizing.cpp) takes its tubes two at a time; the library's
// batch takes the tubes of several designs four at a time, two independent
// pairs whose divisions overlap. Elsewhere the compiler makes the same
// operations one lane at a time.
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "truss/bar_sizing_formulas.hpp"

// Vectors of four and eight doubles are passed and returned by value here,
// between functions that are all inlined: the note that their ABI differs
// without AVX concerns calls between objects, of which there are none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace structural::truss::detail::tubes {

// TUBES doubles and TUBES floats.
template <int TUBES>
struct Vectors;
template <>
struct Vectors<2> {
  using Doubles = double __attribute__((vector_size(2 * sizeof(double))));
  using Floats = float __attribute__((vector_size(2 * sizeof(float))));
};
template <>
struct Vectors<4> {
  using Doubles = double __attribute__((vector_size(4 * sizeof(double))));
  using Floats = float __attribute__((vector_size(4 * sizeof(float))));
};
template <>
struct Vectors<8> {
  using Doubles = double __attribute__((vector_size(8 * sizeof(double))));
  using Floats = float __attribute__((vector_size(8 * sizeof(float))));
};

// The tubes the batch takes at once: two pairs, whose iterations overlap.
inline constexpr int LANES_TUBES = 4;

template <int TUBES>
using Doubles = typename Vectors<TUBES>::Doubles;
template <int TUBES>
using Mask = decltype(Doubles<TUBES>{} < Doubles<TUBES>{});  // all ones where true

// Each lane rounded to the single precision it is stored in, and back.
// __builtin_convertvector makes the same two conversions everywhere; the
// x86 and aarch64 forms of a pair spare the compiler's moves between them.
template <int TUBES>
inline Doubles<TUBES> stored(Doubles<TUBES> x) {
#if defined(__SSE2__)
  if constexpr (TUBES == 2) return _mm_cvtps_pd(_mm_cvtpd_ps(x));
#elif defined(__aarch64__)
  if constexpr (TUBES == 2) return vcvt_f64_f32(vcvt_f32_f64(x));
#endif
  return __builtin_convertvector(__builtin_convertvector(x, typename Vectors<TUBES>::Floats), Doubles<TUBES>);
}

// Bit l set where lane l of the mask is: the lanes' flags as one small
// integer.
template <int TUBES>
inline int lane_bits(Mask<TUBES> m) {
#if defined(__SSE2__)
  if constexpr (TUBES == 2) {
    return _mm_movemask_pd(reinterpret_cast<__m128d>(m));
  } else {
    int bits = 0;
    for (int h = 0; h < TUBES; h += 2) {
      const Mask<2> half = {m[h], m[h + 1]};
      bits |= _mm_movemask_pd(reinterpret_cast<__m128d>(half)) << h;
    }
    return bits;
  }
#else
  if constexpr (TUBES == 2) {
    return int(m[0] & 1) | int(m[1] & 2);
  } else {
    int bits = 0;
    for (int l = 0; l < TUBES; ++l) bits |= int(m[l] & 1) << l;
    return bits;
  }
#endif
}
template <int TUBES>
inline constexpr int ALL_LANES = (1 << TUBES) - 1;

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
template <int TUBES>
inline Doubles<TUBES> unless_settled(Mask<TUBES> settled, Doubles<TUBES> step) {
  return reinterpret_cast<Doubles<TUBES>>(~settled & reinterpret_cast<Mask<TUBES>>(step));
}

// Inner radius a of a tube with (a + t)^4 - a^4 = g, by Newton's method from
// a = 0.2, for the tubes in the lanes of g. The outer and inner powers are
// kept in double so the difference of two nearly equal fourth powers keeps
// its digits; the residual and slope are stored. The test is signed: from
// the start above the root the residual falls towards 0 from above. A lane
// whose residual is below the tolerance keeps its radius while the other
// lanes go on (its residual, made again from the same radius, stays below);
// without convergence the 25th update is used. settled_lanes_out gets bit l
// set where lane l settled (lane_bits).
//
// The slope (a + t)^3 * 4 - a^3 * 4 is formed as ((a + t)^3 - a^3) * 4, one
// multiplication less and the same value: scaling by 4 is exact and commutes
// with the rounding of the difference as long as nothing overflows or
// underflows. For any single-precision a (and a + t) the cubes in double lie
// between 2^-447 and 2^385 in magnitude, or are zero, infinite or NaN, so
// their difference is exact zero or at least 2^-499, far from the subnormal
// and overflow ranges of double; infinities and NaNs give NaN in both forms.
template <int TUBES>
inline void radii_in_lanes(const Doubles<TUBES>& g, Doubles<TUBES>& radii, int& settled_lanes_out) {
  using V = Doubles<TUBES>;
  V a = V{} + START;
  const V first_residual = stored<TUBES>(START_POWERS - g);
  Mask<TUBES> settled = first_residual < double(TOLERANCE);
  int settled_lanes = lane_bits<TUBES>(settled);
  if (settled_lanes != ALL_LANES<TUBES>) {
    a = stored<TUBES>(START - unless_settled<TUBES>(settled, first_residual / double(START_SLOPE)));
    for (int update = 1; update < MAX_UPDATES; ++update) {
      const V m = a + double(T);
      const V m2 = m * m;
      const V a2 = a * a;
      const V residual = stored<TUBES>(((m2 * m2) - (a2 * a2)) - g);
      settled = residual < double(TOLERANCE);
      settled_lanes = lane_bits<TUBES>(settled);
      if (settled_lanes == ALL_LANES<TUBES>) break;
      const V d = stored<TUBES>(((m * m2) - (a * a2)) * 4.0);
      a = stored<TUBES>(a - unless_settled<TUBES>(settled, residual / d));
    }
  }
  radii = a;
  settled_lanes_out = settled_lanes;
}

// For each g[i] of n, the inner radius radii[i] and whether it settled,
// TUBES tubes at a time; a short last group repeats its last tube in the
// lanes it leaves. Each tube gets the radius it would get on its own.
template <int TUBES>
inline void radii_for_buckling(const float* g, std::size_t n, float* radii, bool* settled) {
  for (std::size_t i = 0; i < n; i += TUBES) {
    Doubles<TUBES> lanes_g;
    for (int l = 0; l < TUBES; ++l) lanes_g[l] = g[i + l < n ? i + l : n - 1];
    Doubles<TUBES> a;
    int lanes;
    radii_in_lanes<TUBES>(lanes_g, a, lanes);
    for (int l = 0; l < TUBES && i + l < n; ++l) {
      radii[i + l] = static_cast<float>(a[l]);
      settled[i + l] = ((lanes >> l) & 1) != 0;
    }
  }
}

}  // namespace structural::truss::detail::tubes

#pragma GCC diagnostic pop

namespace structural::truss::detail {

// size_bar for every bar of several designs at once, one design in each
// lane of a pack of float lanes (library/pack.hpp), the branches as selects
// of each lane: every bar's checks first, in lanes; then the tubes that the
// buckling checks ask for, of every bar and lane, TUBES at a time (the
// iteration of each tube is its own, whatever its neighbours); then the
// governing size of each bar, in lanes. Each lane gets the sizes size_bars
// gives its design.
template <int TUBES, class Scalar>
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
  for (int b = 0; b < BARS_COUNT; ++b) {
    const Scalar& F = FORCES[b];
    const Mask tension = F < 0.0f;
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
  tubes::radii_for_buckling<TUBES>(tube_g, tubes, radii, settled);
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
    const BasicBarSize<Scalar> checked =
        governing_size<Scalar>(stress[b], rods[b], select(rods[b], rod_radius[b], tube_radius[b]), tube_settled[b]);
    sizes[b] = BasicBarSize<Scalar>{tension | checked.solid, select(tension, tension_radius(F), checked.r),
                                    tension | checked.settled};
  }
}

}  // namespace structural::truss::detail
