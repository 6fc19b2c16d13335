#pragma once
// The bar sizing's formulas over the scalar type Scalar
// (scalar/model_scalar.hpp), and over a pack of float lanes, whose branches
// are selects of each lane. The float instance of the tubes' buckling
// iteration is the Newton iteration in pairs of doubles of
// truss/tube_iteration.hpp (a pack's tubes take it too); the double and dual
// instances solve the same equation to double precision, and a dual number
// takes the root's derivative from the equation itself (the implicit
// function theorem), not from the iterations.
#include <cmath>
#include <structural/truss.hpp>
#include <type_traits>
#include <utility>

#include "scalar/model_scalar.hpp"

namespace structural::truss::detail {

using structural::detail::Value;

// Whether T holds several designs, one in each lane of a pack
// (library/pack.hpp), whose comparisons give a mask per lane: the branches
// of the formulas are then selects of each lane's value, the same choices
// lane by lane. Truth<T> is what a comparison of T gives: bool, or the mask.
template <class T>
using Truth = decltype(std::declval<const T&>() < 0.0f);
template <class T>
inline constexpr bool in_lanes = !std::is_same_v<Truth<T>, bool>;

// A bar's kind and radius as its force and length ask for them, before the
// lower limit that the reference radius sets. The sizing fills every field.
template <class Scalar>
struct BasicBarSize {
  Truth<Scalar> solid;  // a solid rod, else a thin-walled tube of inner radius r
  Scalar r;
  Truth<Scalar> settled;  // false when a tube's iteration used all its updates
};

// The sizing's constants: the material and section data of
// <structural/truss.hpp> under the symbols of the sizing's formulas, and the
// values derived from them, each the single-precision value the sizing rounds
// against.
namespace sizing {
inline constexpr float SIGMA = ALLOWABLE_STRESS;  // allowable stress
inline constexpr float E = MODULUS;               // elastic modulus (210000003072)
inline constexpr float T = TUBE_WALL;             // tube wall thickness
inline constexpr float PI = 3.1415927f;           // in all area and stress formulas
inline constexpr float T2 = 1.0000001e-6f;        // single-precision square of T
inline constexpr float PI3 = 31.006279f;          // single-precision cube of PI, buckling
inline constexpr float T4 = 1.0000002e-12f;       // single-precision fourth power of T
inline constexpr float TUBE_START = 0.2f;         // first guess of a tube's inner radius
inline constexpr float TOLERANCE = 1e-12f;        // residual that ends the tube iteration
inline constexpr int MAX_UPDATES = 25;
static_assert(T2 == static_cast<float>(double(T) * double(T)));
static_assert(PI3 == static_cast<float>(double(PI) * double(PI) * double(PI)));
static_assert(T4 == static_cast<float>(double(T2) * double(T2)));
}  // namespace sizing

// The stress check of a bar in compression (also zero and not-a-number
// force): q is the required area over pi; a rod up to the area of the tube
// wall alone, a tube of wall t beyond it.
template <class Scalar>
struct StressCheck {
  Truth<Scalar> solid;  // a rod of radius r, else a tube of inner radius r
  Scalar r;
};

template <class Scalar>
inline StressCheck<Scalar> stress_check(Value<Scalar> F) {
  using structural::detail::d;
  using structural::detail::stored;
  using std::sqrt;
  const Scalar q = stored<Scalar>(d(F) / d(sizing::PI) / d(sizing::SIGMA));
  if constexpr (in_lanes<Scalar>) {
    const Truth<Scalar> solid = q < sizing::T2;
    return {solid, select(solid, stored<Scalar>(sqrt(d(q))), stored<Scalar>((d(q) - d(sizing::T2)) * 0.5 / d(sizing::T)))};
  } else {
    if (q < sizing::T2) return {true, stored<Scalar>(sqrt(d(q)))};
    return {false, stored<Scalar>((d(q) - d(sizing::T2)) * 0.5 / d(sizing::T))};
  }
}

// A bar in tension: a solid rod carrying the force at the allowable stress.
template <class Scalar>
inline Scalar tension_radius(const Scalar& F) {
  using structural::detail::d;
  using structural::detail::stored;
  using std::sqrt;
  return stored<Scalar>(sqrt(d(-F) / d(sizing::PI) / d(sizing::SIGMA)));
}

// The buckling check's g: what (outer radius)^4 - (inner radius)^4 must
// reach for the Euler load of the pin-ended bar to equal F.
template <class Scalar>
inline Scalar buckling_power(const Scalar& F, const Scalar& L) {
  using structural::detail::d;
  using structural::detail::stored;
  return stored<Scalar>(d(L) * d(F) * d(L) * 4.0 / d(sizing::PI3) / d(sizing::E));
}

// The buckling check's rod, for g at most T4.
template <class Scalar>
inline Scalar buckling_rod_radius(const Scalar& g) {
  using structural::detail::d;
  using structural::detail::stored;
  using std::pow;
  return stored<Scalar>(pow(d(g), 0.25));
}
// In lanes: the rod's radius in the lanes of `rods`, 0 in the others.
template <class Scalar>
inline Scalar buckling_rod_radius(const Scalar& g, Truth<Scalar> rods) {
  using structural::detail::d;
  using structural::detail::stored;
  return stored<Scalar>(pow_where(rods, d(g), 0.25));
}

// Either check asking for a tube makes the bar a tube; where both give the
// same kind, the larger radius governs. rb is the buckling check's radius.
template <class Scalar>
inline BasicBarSize<Scalar> governing_size(const StressCheck<Scalar>& stress, Truth<Scalar> buckling_solid,
                                           Value<Scalar> rb, Truth<Scalar> settled) {
  const Scalar& rs = stress.r;
  if constexpr (in_lanes<Scalar>) {
    const Truth<Scalar> same = ~(stress.solid ^ buckling_solid);
    const Scalar r = select(same, select(rs < rb, rb, rs), select(stress.solid, rb, rs));
    return BasicBarSize<Scalar>{stress.solid & buckling_solid, r, settled};
  } else {
    Scalar r;
    if (stress.solid == buckling_solid) {
      r = (rs < rb) ? rb : rs;
    } else {
      r = stress.solid ? rb : rs;
    }
    return BasicBarSize<Scalar>{stress.solid && buckling_solid, r, settled};
  }
}

// The inner radius a of a tube with (a + t)^4 - a^4 = g, in double
// precision: Newton's method from a = 0.2 as in the float iteration, with the
// same residual and slope, to the root in double (the float iteration stops
// at a residual of 1e-12): once a step is below 1e-9 of the radius, one more
// step (the convergence is quadratic) reaches the root to rounding. As in
// the float iteration, a start whose residual is already below the tolerance
// (g beyond that of a 0.2 tube) keeps 0.2 (`kept`). `settled` is false when
// the root was not reached (a NaN g).
inline double tube_root(double g, bool& settled, bool& kept) {
  const double t = sizing::T;
  double a = sizing::TUBE_START;
  settled = false;
  kept = false;
  bool last = false;
  for (int update = 0; update <= 4 * sizing::MAX_UPDATES; ++update) {
    const double m = a + t;
    const double m2 = m * m;
    const double a2 = a * a;
    const double residual = ((m2 * m2) - (a2 * a2)) - g;
    if (update == 0 && residual < double(sizing::TOLERANCE)) {
      settled = kept = true;
      break;
    }
    const double step = residual / (((m * m2) - (a * a2)) * 4.0);
    a -= step;
    if (last) {
      settled = true;
      break;
    }
    last = std::abs(step) <= 1e-9 * std::abs(a);
  }
  return a;
}

// tube_root for double and dual numbers: a dual number's partials are g's
// over the slope of the equation at the root, d a / d g =
// 1 / (4 ((a + t)^3 - a^3)), and zero where the start was kept.
template <class Scalar>
inline Scalar tube_inner_radius(const Scalar& g, bool& settled) {
  using structural::detail::value_of;
  bool kept;
  const double a = tube_root(value_of(g), settled, kept);
  if constexpr (std::is_same_v<Scalar, double>) {
    return a;
  } else {
    if (kept) return Scalar(a);
    const double m = a + double(sizing::T);
    Scalar root = g / (((m * (m * m)) - (a * (a * a))) * 4.0);
    root.value() = a;
    return root;
  }
}

// size_bar over Scalar, one bar at a time (the float instance sizes its
// tubes two at a time in bar_sizing.cpp, a pack of lanes all its tubes
// together in truss/tube_iteration.hpp, with the same result).
template <class Scalar>
inline BasicBarSize<Scalar> size_one_bar(const Scalar& F, const Scalar& L) {
  if (F < 0.0f) return {true, tension_radius(F), true};
  const StressCheck<Scalar> stress = stress_check<Scalar>(F);
  const Scalar g = buckling_power(F, L);
  if (g <= sizing::T4) return governing_size<Scalar>(stress, true, buckling_rod_radius(g), true);
  bool settled;
  const Scalar a = tube_inner_radius(g, settled);
  return governing_size<Scalar>(stress, false, a, settled);
}

// The bar's radius raised to the lower limit, MIN_FRACTION times the
// reference radius.
template <class Scalar>
inline Scalar lower_limited(const BasicBarSize<Scalar>& size, const Scalar& reference) {
  using structural::detail::d;
  using structural::detail::stored;
  const Scalar Rmin = stored<Scalar>(d(reference) * d(MIN_RADIUS_FRACTION));
  if constexpr (in_lanes<Scalar>) {
    return select(size.r < Rmin, Rmin, size.r);
  } else {
    return size.r < Rmin ? Rmin : size.r;
  }
}

// The weight of the bar at its lower-limited radius r.
template <class Scalar>
inline Scalar bar_weight(const BasicBarSize<Scalar>& size, const Scalar& r, const Scalar& length) {
  using structural::detail::d;
  using structural::detail::stored;
  const double PI = sizing::PI;
  const double RHO = DENSITY;
  if constexpr (in_lanes<Scalar>) {
    return select(size.solid, stored<Scalar>(d(r) * PI * d(r) * d(length) * RHO),
                  stored<Scalar>((d(r) * 2.0 * d(sizing::T) + d(sizing::T2)) * PI * d(length) * RHO));
  } else {
    if (size.solid) return stored<Scalar>(d(r) * PI * d(r) * d(length) * RHO);
    return stored<Scalar>((d(r) * 2.0 * d(sizing::T) + d(sizing::T2)) * PI * d(length) * RHO);
  }
}

}  // namespace structural::truss::detail
