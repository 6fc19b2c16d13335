#pragma once
// Soundness of a truss result: whether the statics the forces come from hold
// for the design's shape, and how far the computed forces are from balancing
// at the nodes. Computed by the library after the model, for callers; the
// program's files never hold it.
//
// Written once over the single-precision type S of the values it reads:
// float for one result, or a pack of float lanes (library/pack_math.hpp)
// for several, whose branches are selects of each lane. Everything in
// double precision from the single-precision node positions, forces and
// loads, each value converted explicitly, in a fixed order: the same bits on
// every build, and in every lane the bits of its design alone.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <structural/truss.hpp>

#include "scalar/model_scalar.hpp"
#include "truss/bar_sizing_formulas.hpp"

namespace structural::truss::detail {

// Twice the signed area of triangle (a, b, c) and the sum of its squared
// sides: positive when c lies to the left of a -> b. x(n) and y(n) are the
// coordinates of node n (1-based), widened.
template <class X, class Y, class R>
inline void triangle(const X& x, const Y& y, int a, int b, int c, R& cross, R& squares) {
  const R abx = x(b) - x(a), aby = y(b) - y(a);
  const R acx = x(c) - x(a), acy = y(c) - y(a);
  const R bcx = acx - abx, bcy = acy - aby;
  cross = abx * acy - aby * acx;
  squares = (abx * abx + aby * aby) + (acx * acx + acy * acy) + (bcx * bcx + bcy * bcy);
}

// The four shape conditions (conditions_hold) of nodes x(n), y(n), each a
// Wide<S>: true, or all ones in each lane, where they hold.
template <class S, class X, class Y>
Truth<S> shape_conditions(const X& x, const Y& y) {
  using R = structural::detail::Wide<S>;
  R cross, squares;
  if constexpr (in_lanes<S>) {
    using Masks = structural::detail::mask_ops<S>;
    auto hold = ~decltype(R{} > 0.0){};
    for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
      const int node = DESIGN_NODES[k];
      const int next = k + 1 < DESIGN_NODES_COUNT ? DESIGN_NODES[k + 1] : ROLLER_NODE;
      hold &= (y(node) > 0.0) & (x(node) - x(next) > 0.0);
    }
    triangle(x, y, 2, 1, 3, cross, squares);
    hold &= cross > 0.0;
    for (int k = 1; k <= DESIGN_NODES_COUNT; ++k) {
      triangle(x, y, 2 * k, 2 * k + 1, 2 * k + 3, cross, squares);
      hold &= cross > 0.0;
    }
    return Masks::narrowed(hold);
  } else {
    bool hold = true;
    for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
      const int node = DESIGN_NODES[k];
      const int next = k + 1 < DESIGN_NODES_COUNT ? DESIGN_NODES[k + 1] : ROLLER_NODE;
      hold = hold && y(node) > 0.0 && x(node) - x(next) > 0.0;
    }
    triangle(x, y, 2, 1, 3, cross, squares);
    hold = hold && cross > 0.0;
    for (int k = 1; hold && k <= DESIGN_NODES_COUNT; ++k) {
      triangle(x, y, 2 * k, 2 * k + 1, 2 * k + 3, cross, squares);
      hold = cross > 0.0;
    }
    return hold;
  }
}

// A result's equilibrium residual and soundness.
template <class S>
struct Soundness {
  S equilibrium_residual;
  Truth<S> sound;
};

// The soundness of forces force(b) (bar b, 0-based) at nodes x(n), y(n)
// (1-based, widened) under loads load(m) (0-based), with the guards that
// acted and the weight.
template <class S, class X, class Y, class Force, class Load, class Flags>
Soundness<S> soundness(const X& x, const Y& y, const Force& force_of, const Load& load, const Flags& guards,
                       const S& weight) {
  using R = structural::detail::Wide<S>;
  using std::fabs;
  using std::sqrt;
  using structural::detail::d;
  // The force each bar puts on its ends, positive in compression: it pushes
  // its first end away from its second and the second away from the first.
  R fx[NODES] = {}, fy[NODES] = {};
  R largest{};
  auto nan = decltype(R{} > 0.0){};
  for (int b = 0; b < BARS_COUNT; ++b) {
    const int i = BARS[b][0], j = BARS[b][1];
    const R dx = x(i) - x(j);
    const R dy = y(i) - y(j);
    const R length = sqrt(dx * dx + dy * dy);
    const R force = d(force_of(b));
    if constexpr (in_lanes<S>) {
      // A bar of no length (or of a NaN one) adds +0, which changes no sum
      // here: every sum starts at +0 and so is never -0.
      nan |= nan_lanes(force);
      largest = select(fabs(force) > largest, fabs(force), largest);
      const auto positive = length > 0.0;
      const R along = force / length;
      const R px = select(positive, along * dx, 0.0), py = select(positive, along * dy, 0.0);
      fx[i - 1] = fx[i - 1] + px;
      fy[i - 1] = fy[i - 1] + py;
      fx[j - 1] = fx[j - 1] - px;
      fy[j - 1] = fy[j - 1] - py;
    } else {
      nan = nan || std::isnan(force);
      if (std::fabs(force) > largest) largest = std::fabs(force);
      if (length > 0.0) {
        const double along = force / length;
        const double px = along * dx, py = along * dy;
        fx[i - 1] += px;
        fy[i - 1] += py;
        fx[j - 1] -= px;
        fy[j - 1] -= py;
      }
    }
  }
  for (int m = 0; m < LOADS; ++m) fy[LOADED_NODES[m] - 1] = fy[LOADED_NODES[m] - 1] + d(load(m));
  // The supports take what is left at node 14 and the x part at node 15.
  // Squared, so that only the largest takes a root.
  R imbalance{};
  for (int n = 1; n <= NODES; ++n) {
    R left{};
    if (n == ROLLER_NODE) {
      left = fy[n - 1] * fy[n - 1];
    } else if (n != PINNED_NODE) {
      left = fx[n - 1] * fx[n - 1] + fy[n - 1] * fy[n - 1];
    }
    if constexpr (in_lanes<S>) {
      nan |= nan_lanes(left);
      imbalance = select(left > imbalance, left, imbalance);
    } else {
      nan = nan || std::isnan(left);
      if (left > imbalance) imbalance = left;
    }
  }
  imbalance = sqrt(imbalance);
  // vertical_angle and tube_unsettled replace no value the statics use; the
  // others put a fixed value in place of a lever arm, an area or a length.
  constexpr std::uint32_t replacing = tip_on_chord | lever_floor | area_floor | length_floor;
  constexpr float INF = std::numeric_limits<float>::infinity();
  Soundness<S> s;
  if constexpr (in_lanes<S>) {
    using Masks = structural::detail::mask_ops<S>;
    const S none = select(Masks::narrowed(imbalance > 0.0), S(INF), S(0.0f));
    s.equilibrium_residual = select(Masks::narrowed(nan), S(std::numeric_limits<float>::quiet_NaN()),
                                    select(Masks::narrowed(largest > 0.0), S(imbalance / largest), none));
    s.sound = ((guards & replacing) == 0) & Masks::narrowed(fabs(d(weight)) < double(INF)) &
              (s.equilibrium_residual <= SOUND_RESIDUAL) & shape_conditions<S>(x, y);
  } else {
    if (nan) {
      s.equilibrium_residual = std::numeric_limits<float>::quiet_NaN();
    } else if (largest > 0.0) {
      s.equilibrium_residual = static_cast<float>(imbalance / largest);
    } else {
      s.equilibrium_residual = imbalance > 0.0 ? INF : 0.0f;
    }
    // The residual's bound is false for NaN and infinity too.
    s.sound = (guards & replacing) == 0 && std::isfinite(weight) && s.equilibrium_residual <= SOUND_RESIDUAL &&
              shape_conditions<S>(x, y);
  }
  return s;
}

// Whether the four conditions hold exactly for the nodes as placed (the
// signs of the heights, x steps and triangle areas): every design node above the
// chord, x strictly decreasing along nodes 3, 5, ..., 13, 15, every panel's
// chord node below its shaped-chord bar, no flat triangle.
bool conditions_hold(const std::array<Point, NODES>& nodes) noexcept;

// Sets result.equilibrium_residual and result.sound from the result's forces
// and node positions and the design's loads.
void add_soundness(const Design& design, Result& result) noexcept;

}  // namespace structural::truss::detail
