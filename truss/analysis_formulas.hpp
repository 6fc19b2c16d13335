#pragma once
// The truss model written once over the scalar type T
// (scalar/model_scalar.hpp): the set-up of a design's block, and the force
// analysis by the method of sections, bar sizing in two passes, angles and
// bar-length extremes, each phase one function over the block and the
// result. SINIT_STATIK2, SMAIN_STATIK2 and SHDRCK2 are the float instances
// (the result a Result); the library's derivatives take the dual-number one.
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <structural/truss.hpp>
#include <type_traits>

#include "scalar/model_scalar.hpp"
#include "truss/bar_sizing.hpp"
#include "truss/statik.hpp"
#include "truss/tube_iteration.hpp"

namespace structural::truss::detail {

inline constexpr float AREA_FLOOR = 1e-8f;  // floor of Heron's squared-area term
inline constexpr float SIDE_FLOOR = 1e-8f;  // floor of the side an altitude stands on

// The guard flags of an analysis: one word, or one per lane of a pack.
template <class T>
struct guard_flags {
  using type = std::uint32_t;
};

// Altitude of the triangle with sides p, q, r onto side p (Heron's formula,
// SHDRCK2). Floors the area term at 1e-8 and raises p to 1e-8 in the caller's
// storage, and notes in `guards` which floor acted (Guard::area_floor,
// Guard::length_floor).
template <class T, class G>
inline T heron_altitude(T& p, const T& q, const T& r, G& guards) {
  using structural::detail::d;
  using structural::detail::stored;
  using std::sqrt;
  const T s = stored<T>((d(p) + d(q) + d(r)) * 0.5);
  T Q = stored<T>((d(s) - d(r)) * (((d(s) - d(p)) * d(s)) * (d(s) - d(q))));
  // A flat triangle (or rounding below zero) keeps a small positive area so
  // the lever arm, and the force divided by it, stays finite.
  if constexpr (in_lanes<T>) {
    raise_below(Q, AREA_FLOOR, guards, Guard::area_floor);
  } else if (Q < AREA_FLOOR) {
    Q = AREA_FLOOR;
    guards |= Guard::area_floor;
  }
  // A bar of zero length is given a tiny length; the caller's bar length
  // keeps the raised value.
  if constexpr (in_lanes<T>) {
    raise_below(p, SIDE_FLOOR, guards, Guard::length_floor);
  } else if (p < SIDE_FLOOR) {
    p = SIDE_FLOOR;
    guards |= Guard::length_floor;
  }
  return stored<T>(sqrt(d(Q)) * (2.0 / d(p)));
}

namespace analysis {

using structural::detail::d;
using structural::detail::first_nan_product;
using structural::detail::first_nan_sum;
using structural::detail::stored;
using structural::detail::Value;
using structural::detail::Wide;

inline constexpr float LEVER_FLOOR = 1e-6f;      // floor of a straight-chord lever arm
inline constexpr float TIP_FORCE_FLAT = 1.0e6f;  // bar 1 when node 3 lies on the chord
inline constexpr float ANGLE_PI = 3.14159f;      // the angles use this, not pi
inline constexpr int NUM_PANELS = 6;

// Straight-chord nodes 1, 2, 4, ..., 14 and their distance from the wall in
// panel lengths.
inline constexpr int CHORD_NODES[8] = {1, 2, 4, 6, 8, 10, 12, 14};
inline constexpr int CHORD_PANELS[8] = {7, 6, 5, 4, 3, 2, 1, 0};

// One analysis: the block it reads, its own tables by 1-based bar number, and
// the caller's lengths, which the altitude floors may raise.
template <class T>
struct Analysis {
  // The tables are filled, every entry, before they are read.
  Analysis(BasicStatikBlock<T>& block, std::span<T, BARS_COUNT> lengths) : STATIK(block), LENGTHS(lengths) {}

  BasicStatikBlock<T>& STATIK;
  std::span<T, BARS_COUNT> LENGTHS;
  T dx_table[BARS_COUNT];
  T force_table[BARS_COUNT];
  // The loads and the lever arms of whole panel lengths widened, as every
  // force takes them, converted and multiplied once for all.
  Wide<T> load_table[LOADS];          // double(P(m))
  Wide<T> arm_table[NUM_PANELS + 1];  // double(v) * double(PL), v = 0..6
  typename guard_flags<T>::type guards{};

  // x and y of node n, the x difference, length and force of bar b, load m
  // and the lever arm of v panel lengths, all by 1-based number.
  Value<T> x(int n) const { return STATIK.NODE_X[n - 1]; }
  Value<T> y(int n) const { return STATIK.NODE_Y[n - 1]; }
  Value<T> dx(int b) const { return dx_table[b - 1]; }
  Value<Wide<T>> load(int m) const { return load_table[m - 1]; }
  Value<Wide<T>> arm(int v) const { return arm_table[v]; }
  T& length(int b) { return LENGTHS[b - 1]; }
  T& force(int b) { return force_table[b - 1]; }
  // SHDRCK2 of bars p, q and r.
  T altitude(int p, int q, int r) { return heron_altitude(length(p), length(q), length(r), guards); }
};

// Design node k is truss node 2k+1, scaled by the panel length and height.
template <class T>
void place_design_nodes(BasicStatikBlock<T>& STATIK, const BasicDesign<T>& DESIGN, const T& PL, const T& TH) {
  for (int k = 1; k <= DESIGN_NODES_COUNT; ++k) {
    STATIK.NODE_X[2 * k] = stored<T>(d(DESIGN.nodes[k - 1].x) * d(PL));
    STATIK.NODE_Y[2 * k] = stored<T>(d(DESIGN.nodes[k - 1].y) * d(TH));
  }
}

// Bar geometry, first end minus second end.
template <class T>
void bar_geometry(Analysis<T>& a) {
  using std::sqrt;
  for (int b = 0; b < BARS_COUNT; ++b) {
    const int i = a.STATIK.BAR_NODES[b][0];
    const int j = a.STATIK.BAR_NODES[b][1];
    const T dx = stored<T>(d(a.x(i)) - d(a.x(j)));
    const T dy = stored<T>(d(a.y(i)) - d(a.y(j)));
    a.dx_table[b] = dx;
    a.LENGTHS[b] = stored<T>(sqrt(d(dy) * d(dy) + d(dx) * d(dx)));
  }
}

// Tip: vertical balance of node 1 carries load 1 into bar 2, horizontal
// balance into bar 1. Node 3 on the chord leaves bar 1 without lever arm.
template <class T>
void tip_forces(Analysis<T>& a, const T& PL) {
  if constexpr (in_lanes<T>) {
    set_either(
        a.force(1), a.y(3) == 0.0f, a.guards, Guard::tip_on_chord, [] { return T(TIP_FORCE_FLAT); },
        [&] { return stored<T>(a.load(1) * d(a.dx(2)) / d(a.y(3)) * -1.0); });
  } else if (a.y(3) == 0.0f) {
    a.force(1) = TIP_FORCE_FLAT;
    a.guards |= Guard::tip_on_chord;
  } else {
    a.force(1) = stored<T>(a.load(1) * d(a.dx(2)) / d(a.y(3)) * -1.0);
  }
  // Distance of node 2 from the line of bar 2.
  T h = a.altitude(2, 3, 1);
  if constexpr (in_lanes<T>) {
    negate_where(a.y(3) < 0.0f, h);
  } else if (a.y(3) < 0.0f) {
    h = -h;
  }
  a.force(2) = stored<T>(a.load(1) * d(PL) / d(h));
}

// Panel k lies between the posts at nodes 2k and 2k+2; its triangle of nodes
// 2k, 2k+1, 2k+3 is bounded by the post, the diagonal and the shaped chord.
// Each force comes from the moment, about one node, of the loads outboard of
// a cut, plus a force already known. Load P(k+1-v) sits at node 2(k-v) (node
// 1 for v = k), v panel lengths outboard of node 2k. Each panel is its own
// instance, so that its sums are laid out term by term for their fixed length.
template <int k, class T>
void panel_forces(Analysis<T>& a, const T& PL) {
  const int post = 4 * k - 1;
  const int chord = 4 * k;
  const int diagonal = 4 * k + 1;
  const int shaped = 4 * k + 2;
  const int upper = 2 * k + 1;  // design node at the top of the post
  const int next = 2 * k + 3;   // next shaped-chord node towards the wall

  // Straight chord, moment about node 2k+3; its lever arm is that node's
  // height, floored so a node on or below the chord gives a finite force.
  T S1 = T(0.0f);
  for (int v = 0; v <= k; ++v) {
    S1 = stored<T>(d(S1) + (a.arm(v) + d(a.dx(diagonal))) * a.load(k + 1 - v));
  }
  T lever = a.y(next);
  if constexpr (in_lanes<T>) {
    raise_below(lever, LEVER_FLOOR, a.guards, Guard::lever_floor);
  } else if (lever < LEVER_FLOOR) {
    lever = LEVER_FLOOR;
    a.guards |= Guard::lever_floor;
  }
  a.force(chord) = stored<T>(d(S1) / d(lever) * -1.0);

  // Shaped chord, moment about node 2k; lever arm is the distance of node 2k
  // from the shaped chord. Where both operands of a product or sum are NaN,
  // the first one's NaN is the force's, so past the first panel (whose one
  // product is the tip's too) the float instance pins the order the program
  // takes them in: each load before the panel length, and the sum before
  // each term but the second term of panels 5 and 6, which comes first.
  T S2 = T(0.0f);
  for (int n = 1; n <= k; ++n) {
    if constexpr (k == 1 || !std::is_same_v<T, float>) {
      S2 = stored<T>(d(S2) + (double(n) * a.load(k + 1 - n)) * d(PL));
    } else if (n == 1) {
      S2 = stored<T>(d(S2) + first_nan_product(a.load(k), d(PL)));
    } else {
      const double term = first_nan_product(double(n) * a.load(k + 1 - n), d(PL));
      S2 = stored<T>(n == 2 && k >= 5 ? first_nan_sum(term, d(S2)) : first_nan_sum(d(S2), term));
    }
  }
  {
    T h = a.altitude(shaped, diagonal, post);
    if constexpr (in_lanes<T>) {
      negate_where(a.y(upper) < 0.0f, h);
    } else if (a.y(upper) < 0.0f) {
      h = -h;
    }
    a.force(shaped) = stored<T>(d(S2) / d(h));
  }

  // Diagonal, moment about node 2k+1, with the straight chord just found;
  // lever arm is the distance of node 2k+1 from the diagonal.
  T S3 = T(0.0f);
  for (int v = 0; v <= k; ++v) {
    S3 = stored<T>(d(S3) + (a.arm(v) + d(a.dx(post))) * a.load(k + 1 - v));
  }
  S3 = stored<T>(d(a.force(chord)) * d(a.y(upper)) + d(S3));
  {
    T h = a.altitude(diagonal, shaped, post);
    if constexpr (in_lanes<T>) {
      negate_where(a.x(next) > a.x(upper), h);
    } else if (a.x(next) > a.x(upper)) {
      h = -h;
    }
    a.force(diagonal) = stored<T>(d(S3) / d(h) * -1.0);
  }

  // Post, moment about node 2k+3, with the straight chord of the panel
  // outboard (bar 1 for the first panel); lever arm is the distance of node
  // 2k+3 from the post.
  T S4 = T(0.0f);
  for (int n = 1; n <= k; ++n) {
    S4 = stored<T>(d(S4) + (a.arm(n) + d(a.dx(diagonal))) * a.load(k + 1 - n));
  }
  const Value<T> Fc = (k == 1) ? a.force(1) : a.force(4 * k - 4);
  S4 = stored<T>(d(Fc) * d(a.y(next)) + d(S4));
  {
    T h = a.altitude(post, shaped, diagonal);
    if constexpr (in_lanes<T>) {
      negate_where(a.x(next) > a.x(upper), h);
    } else if (a.x(next) > a.x(upper)) {
      h = -h;
    }
    a.force(post) = stored<T>(d(S4) / d(h) * -1.0);
  }
}

// Wall post: node 15 is held in x only, so the post takes the whole load.
template <class T>
void wall_post_force(Analysis<T>& a) {
  T S = T(0.0f);
  for (int m = 1; m <= LOADS; ++m) S = stored<T>(d(S) + a.load(m));
  a.force(27) = -S;
}

// Sizing pass 1 finds the largest solid-rod radius R; pass 2 sizes every bar
// again with R as reference, so no bar is thinner than 0.2 R, and adds up the
// weights. A tube reports R as its radius. The reference radius only sets
// the lower limit a bar's radius is raised to, so each bar's stress and
// buckling checks are made once and finished in each pass against that
// pass's reference: the same values as sizing it twice. Pass 1 looks only at
// the radius (its weights are never used), pass 2 at both, and notes each
// bar's kind, inner radius (0 for a rod) and weight. The float instance sizes
// its tubes two at a time (size_bars), a pack of lanes the tubes of all its
// lanes and bars together (size_bars_in_lanes; its result notes each bar's
// kind as the mask of its rods, `rods`), the others one bar at a time.
template <class T, class Out>
void sizing_passes(Analysis<T>& a, Out& result) {
  BasicBarSize<T> sizes[BARS_COUNT];
  if constexpr (std::is_same_v<T, float>) {
    size_bars(a.force_table, a.LENGTHS, sizes);
  } else if constexpr (in_lanes<T>) {
    size_bars_in_lanes<tubes::BATCH_PAIRS, T>(a.force_table, a.LENGTHS, sizes);
  } else {
    for (int b = 0; b < BARS_COUNT; ++b) sizes[b] = size_one_bar(a.force_table[b], a.LENGTHS[b]);
  }
  T R = T(0.0f);
  for (const BasicBarSize<T>& size : sizes) {
    const T reference = T(0.0f);
    if constexpr (in_lanes<T>) {
      const T radius = select(size.solid, lower_limited(size, reference), reference);
      R = select(radius > R, radius, R);
    } else {
      const T radius = size.solid ? lower_limited(size, reference) : reference;
      if (radius > R) R = radius;
    }
  }
  // The weight is added up here and stored once.
  T weight = T(0.0f);
  for (int b = 1; b <= BARS_COUNT; ++b) {
    const BasicBarSize<T>& size = sizes[b - 1];
    const T r = lower_limited(size, R);
    const T BAR_WEIGHT = bar_weight(size, r, a.length(b));
    if constexpr (in_lanes<T>) {
      // A pack's result notes the kind as the mask of its rods.
      result.radii[b - 1] = select(size.solid, r, R);
      result.inner_radii[b - 1] = select(size.solid, T(0.0f), r);
      result.bar_weights[b - 1] = BAR_WEIGHT;
      weight = stored<T>(d(BAR_WEIGHT) + d(weight));
      a.guards |= structural::detail::mask_ops<T>::flags_where(~size.settled, Guard::tube_unsettled);
      result.rods[b - 1] = size.solid;
    } else {
      result.radii[b - 1] = size.solid ? r : R;
      result.inner_radii[b - 1] = size.solid ? T(0.0f) : r;
      result.bar_weights[b - 1] = BAR_WEIGHT;
      weight = stored<T>(d(BAR_WEIGHT) + d(weight));
      if (!size.settled) a.guards |= Guard::tube_unsettled;
      result.kinds[b - 1] = size.solid ? BarKind::rod : BarKind::tube;
    }
  }
  result.weight = weight;
  result.reference_radius = R;
}

// Angles of the tip bar and the five diagonals (ANGLE_BARS) against the
// straight chord, in degrees between 0 and 180.
template <class T, std::size_t N>
void bar_angles(Analysis<T>& a, std::array<T, N>& ANGLES) {
  static_assert(N == ANGLES_COUNT);
  for (int j = 1; j <= ANGLES_COUNT; ++j) {
    const int n = a.STATIK.BAR_NODES[ANGLE_BARS[j - 1] - 1][0];  // on the straight chord
    const int m = a.STATIK.BAR_NODES[ANGLE_BARS[j - 1] - 1][1];  // design node 2j+1
    if constexpr (in_lanes<T>) {
      // Each lane's arc tangent is the scalar call (atan beside the pack).
      const auto vertical = a.x(n) == a.x(m);
      T angle = stored<T>(atan((d(a.y(m)) - d(a.y(n))) / (d(a.x(n)) - d(a.x(m)))) * 180.0 / double(ANGLE_PI));
      angle = select(angle < 0.0f, stored<T>(d(angle) + 180.0), angle);
      ANGLES[j - 1] = select(vertical, T(90.0f), angle);
      a.guards |= structural::detail::mask_ops<T>::flags_where(vertical, Guard::vertical_angle);
    } else if (a.x(n) == a.x(m)) {
      ANGLES[j - 1] = 90.0f;
      a.guards |= Guard::vertical_angle;
    } else {
      T angle;
      if constexpr (std::is_same_v<T, float>) {
        angle = stored<T>(std::atan((d(a.y(m)) - d(a.y(n))) / (d(a.x(n)) - d(a.x(m)))) * 180.0 /
                          double(ANGLE_PI));
      } else {
        angle = structural::detail::atan_of(T((d(a.y(m)) - d(a.y(n))) / (d(a.x(n)) - d(a.x(m))))) * 180.0 /
                double(ANGLE_PI);
      }
      if (angle < 0.0f) angle = stored<T>(d(angle) + 180.0);
      ANGLES[j - 1] = angle;
    }
  }
}

// Shortest and longest bar, after the zero-length floors of the altitudes.
template <class T>
void length_extremes(Analysis<T>& a, T& MINDIST, T& MAXDIST) {
  T shortest = a.length(1);
  T longest = a.length(1);
  for (int b = 2; b <= BARS_COUNT; ++b) {
    if constexpr (in_lanes<T>) {
      shortest = select(a.length(b) < shortest, a.length(b), shortest);
      longest = select(a.length(b) > longest, a.length(b), longest);
    } else {
      if (a.length(b) < shortest) shortest = a.length(b);
      if (a.length(b) > longest) longest = a.length(b);
    }
  }
  MINDIST = shortest;
  MAXDIST = longest;
}

}  // namespace analysis

// SINIT_STATIK2 over T: writes the fixed truss into STATIK: the
// straight-chord and wall nodes for the design's panel length and height,
// and its loads.
template <class T>
void sinit_statik(BasicStatikBlock<T>& STATIK, const BasicDesign<T>& DESIGN) {
  using namespace analysis;
  const T& PANEL_LENGTH = DESIGN.panel_length;
  const T& TRUSS_HEIGHT = DESIGN.height;

  // The loads act along y at the straight-chord nodes; they are used as given.
  for (int m = 0; m < LOADS; ++m) STATIK.NODE_LOADS[m] = DESIGN.loads[m];

  // The straight chord lies on y = 0, one panel length between its nodes,
  // from the tip (7 panels out) to the wall support (x = 0).
  for (int c = 0; c < 8; ++c) {
    const int n = CHORD_NODES[c] - 1;
    STATIK.NODE_X[n] = stored<T>(d(PANEL_LENGTH) * double(CHORD_PANELS[c]));
    STATIK.NODE_Y[n] = T(0.0f);
  }

  // The upper wall support sits on the wall line at the truss height.
  STATIK.NODE_X[ROLLER_NODE - 1] = T(0.0f);
  STATIK.NODE_Y[ROLLER_NODE - 1] = TRUSS_HEIGHT;

  // Design nodes 3, 5, ..., 13 are placed by smain_statik.
}

// SMAIN_STATIK2 over T: the evaluation of one design over its block, set up
// by sinit_statik: places the design nodes in the block, finds lengths and
// forces, sizes the bars in two passes and fills the result `Out` (a Result
// for float; the members it fills, over T, for the others), all of it but the
// outline.
template <class T, class Out>
void smain_statik(BasicStatikBlock<T>& STATIK, const BasicDesign<T>& DESIGN, Out& result) {
  using namespace analysis;
  // The float instance reads the panel length and height once, as the
  // program does: the result's stores in between need not reload them.
  const Value<T> PL = DESIGN.panel_length;
  const Value<T> TH = DESIGN.height;
  place_design_nodes(STATIK, DESIGN, PL, TH);

  Analysis<T> a(STATIK, result.lengths);
  for (int m = 1; m <= LOADS; ++m) a.load_table[m - 1] = d(STATIK.NODE_LOADS[m - 1]);
  for (int v = 0; v <= NUM_PANELS; ++v) a.arm_table[v] = double(v) * d(PL);
  bar_geometry(a);
  tip_forces(a, PL);
  panel_forces<1>(a, PL);
  panel_forces<2>(a, PL);
  panel_forces<3>(a, PL);
  panel_forces<4>(a, PL);
  panel_forces<5>(a, PL);
  panel_forces<6>(a, PL);
  wall_post_force(a);
  sizing_passes(a, result);
  bar_angles(a, result.angles);
  length_extremes(a, result.min_length, result.max_length);
  for (int b = 0; b < BARS_COUNT; ++b) result.forces[b] = a.force_table[b];
  for (int n = 0; n < NODES; ++n) result.node_positions[n] = {STATIK.NODE_X[n], STATIK.NODE_Y[n]};
  result.guards = a.guards;
}

}  // namespace structural::truss::detail
