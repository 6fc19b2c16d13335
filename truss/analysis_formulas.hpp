#pragma once
// The truss analysis written once over the scalar type T
// (library/model_scalar.hpp): force analysis by the method of sections, bar
// sizing in two passes, angles and bar-length extremes, each phase one
// function over the design's block and the result tables. SMAIN_STATIK2 is
// the float instance; the library's derivatives take the dual-number one.
#include <cmath>
#include <cstdint>
#include <span>
#include <structural/truss.hpp>
#include <type_traits>

#include "library/model_scalar.hpp"
#include "truss/analysis.hpp"
#include "truss/bar_sizing.hpp"
#include "truss/bar_sizing_formulas.hpp"
#include "truss/statik.hpp"

namespace structural::truss::detail {

namespace analysis {

using structural::truss::Guard;
using structural::detail::d;
using structural::detail::stored;
using structural::detail::Wide;

inline constexpr float AREA_FLOOR = 1e-8f;       // floor of Heron's squared-area term
inline constexpr float SIDE_FLOOR = 1e-8f;       // floor of the side an altitude stands on
inline constexpr float LEVER_FLOOR = 1e-6f;      // floor of a straight-chord lever arm
inline constexpr float TIP_FORCE_FLAT = 1.0e6f;  // bar 1 when node 3 lies on the chord
inline constexpr float ANGLE_PI = 3.14159f;      // the angles use this, not pi
inline constexpr int NUM_PANELS = 6;
inline constexpr int NUM_ANGLES = 6;
inline constexpr int ANGLE_CHORD_NODES[NUM_ANGLES] = {1, 2, 4, 6, 8, 10};

// One analysis: the block it reads, its own tables by 1-based bar number, and
// the caller's lengths, which the altitude floors may raise.
template <class T>
struct Analysis {
  // The tables are filled, every entry, before they are read.
  Analysis(BasicStatikBlock<T>& block, std::span<T, NUM_BARS> lengths) : STATIK(block), LENGTHS(lengths) {}

  BasicStatikBlock<T>& STATIK;
  std::span<T, NUM_BARS> LENGTHS;
  T DX_TABLE[NUM_BARS];
  T F_TABLE[NUM_BARS];
  // The loads and the lever arms of whole panel lengths widened, as every
  // force takes them, converted and multiplied once for all.
  Wide<T> LOAD_TABLE[NUM_LOADS];      // double(P(m))
  Wide<T> ARM_TABLE[NUM_PANELS + 1];  // double(v) * double(PL), v = 0..6
  std::uint32_t GUARDS = 0;

  const T& X(int n) const { return STATIK.NODE_X[n - 1]; }
  const T& Y(int n) const { return STATIK.NODE_Y[n - 1]; }
  const T& P(int m) const { return STATIK.NODE_LOADS[m - 1]; }
  const T& DX(int b) const { return DX_TABLE[b - 1]; }
  const Wide<T>& LOAD(int m) const { return LOAD_TABLE[m - 1]; }
  const Wide<T>& ARM(int v) const { return ARM_TABLE[v]; }
  T& L(int b) { return LENGTHS[b - 1]; }
  T& F(int b) { return F_TABLE[b - 1]; }
  T altitude(int p, int q, int r);
};

// Heron's formula, SHDRCK2, inlined into the analysis.
template <class T>
inline T heron_altitude(T& p, const T& q, const T& r, std::uint32_t& GUARDS) {
  using std::sqrt;
  const T s = stored<T>((d(p) + d(q) + d(r)) * 0.5);
  T Q = stored<T>((d(s) - d(r)) * (((d(s) - d(p)) * d(s)) * (d(s) - d(q))));
  // A flat triangle (or rounding below zero) keeps a small positive area so
  // the lever arm, and the force divided by it, stays finite.
  if (Q < AREA_FLOOR) {
    Q = AREA_FLOOR;
    GUARDS |= Guard::area_floor;
  }
  // A bar of zero length is given a tiny length; the caller's bar length
  // keeps the raised value.
  if (p < SIDE_FLOOR) {
    p = SIDE_FLOOR;
    GUARDS |= Guard::length_floor;
  }
  return stored<T>(sqrt(d(Q)) * (2.0 / d(p)));
}

template <class T>
T Analysis<T>::altitude(int p, int q, int r) {
  return heron_altitude(L(p), L(q), L(r), GUARDS);
}

// Design node k is truss node 2k+1, scaled by the panel length and height.
template <class T>
void place_design_nodes(BasicStatikBlock<T>& STATIK, const T (&DESIGN)[DESIGN_SIZE], const T& PL, const T& TH) {
  for (int k = 1; k <= DESIGN_NODES; ++k) {
    STATIK.NODE_X[2 * k] = stored<T>(d(DESIGN[2 * k - 2]) * d(PL));
    STATIK.NODE_Y[2 * k] = stored<T>(d(DESIGN[2 * k - 1]) * d(TH));
  }
}

// Bar geometry, first end minus second end.
template <class T>
void bar_geometry(Analysis<T>& a) {
  using std::sqrt;
  for (int b = 0; b < NUM_BARS; ++b) {
    const int i = a.STATIK.BAR_NODES[b][0];
    const int j = a.STATIK.BAR_NODES[b][1];
    const T dx = stored<T>(d(a.X(i)) - d(a.X(j)));
    const T dy = stored<T>(d(a.Y(i)) - d(a.Y(j)));
    a.DX_TABLE[b] = dx;
    a.LENGTHS[b] = stored<T>(sqrt(d(dy) * d(dy) + d(dx) * d(dx)));
  }
}

// Tip: vertical balance of node 1 carries load 1 into bar 2, horizontal
// balance into bar 1. Node 3 on the chord leaves bar 1 without lever arm.
template <class T>
void tip_forces(Analysis<T>& a, const T& PL) {
  if (a.Y(3) == 0.0f) {
    a.F(1) = TIP_FORCE_FLAT;
    a.GUARDS |= Guard::tip_on_chord;
  } else {
    a.F(1) = stored<T>(a.LOAD(1) * d(a.DX(2)) / d(a.Y(3)) * -1.0);
  }
  // Distance of node 2 from the line of bar 2.
  T h = a.altitude(2, 3, 1);
  if (a.Y(3) < 0.0f) h = -h;
  a.F(2) = stored<T>(a.LOAD(1) * d(PL) / d(h));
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
    S1 = stored<T>(d(S1) + (a.ARM(v) + d(a.DX(diagonal))) * a.LOAD(k + 1 - v));
  }
  T lever = a.Y(next);
  if (lever < LEVER_FLOOR) {
    lever = LEVER_FLOOR;
    a.GUARDS |= Guard::lever_floor;
  }
  a.F(chord) = stored<T>(d(S1) / d(lever) * -1.0);

  // Shaped chord, moment about node 2k; lever arm is the distance of node 2k
  // from the shaped chord.
  T S2 = T(0.0f);
  for (int n = 1; n <= k; ++n) {
    S2 = stored<T>(d(S2) + (double(n) * a.LOAD(k + 1 - n)) * d(PL));
  }
  {
    T h = a.altitude(shaped, diagonal, post);
    if (a.Y(upper) < 0.0f) h = -h;
    a.F(shaped) = stored<T>(d(S2) / d(h));
  }

  // Diagonal, moment about node 2k+1, with the straight chord just found;
  // lever arm is the distance of node 2k+1 from the diagonal.
  T S3 = T(0.0f);
  for (int v = 0; v <= k; ++v) {
    S3 = stored<T>(d(S3) + (a.ARM(v) + d(a.DX(post))) * a.LOAD(k + 1 - v));
  }
  S3 = stored<T>(d(a.F(chord)) * d(a.Y(upper)) + d(S3));
  {
    T h = a.altitude(diagonal, shaped, post);
    if (a.X(next) > a.X(upper)) h = -h;
    a.F(diagonal) = stored<T>(d(S3) / d(h) * -1.0);
  }

  // Post, moment about node 2k+3, with the straight chord of the panel
  // outboard (bar 1 for the first panel); lever arm is the distance of node
  // 2k+3 from the post.
  T S4 = T(0.0f);
  for (int n = 1; n <= k; ++n) {
    S4 = stored<T>(d(S4) + (a.ARM(n) + d(a.DX(diagonal))) * a.LOAD(k + 1 - n));
  }
  const T& Fc = (k == 1) ? a.F(1) : a.F(4 * k - 4);
  S4 = stored<T>(d(Fc) * d(a.Y(next)) + d(S4));
  {
    T h = a.altitude(post, shaped, diagonal);
    if (a.X(next) > a.X(upper)) h = -h;
    a.F(post) = stored<T>(d(S4) / d(h) * -1.0);
  }
}

// Wall post: node 15 is held in x only, so the post takes the whole load.
template <class T>
void wall_post_force(Analysis<T>& a) {
  T S = T(0.0f);
  for (int m = 1; m <= NUM_LOADS; ++m) S = stored<T>(d(S) + a.LOAD(m));
  a.F(27) = -S;
}

// Sizing pass 1 finds the largest solid-rod radius R; pass 2 sizes every bar
// again with R as reference, so no bar is thinner than 0.2 R, and adds up the
// weights. A tube reports R as its radius. The reference radius only sets
// the lower limit a bar's radius is raised to, so each bar's stress and
// buckling checks are made once and finished in each pass against that
// pass's reference: the same values as sizing it twice. Pass 1 looks only at
// the radius (its weights are never used), pass 2 at both, and notes each
// bar's kind, inner radius and weight.
template <class T>
void size_bars(Analysis<T>& a, T& WEIGHT, std::span<T, NUM_BARS> RADII, std::span<T, NUM_BARS> INNER_RADII,
               std::span<T, NUM_BARS> BAR_WEIGHTS, BasicAnalysisNotes<T>& NOTES) {
  BasicBarSize<T> SIZES[NUM_BARS];
  if constexpr (std::is_same_v<T, float>) {
    // The tubes' iterations two at a time.
    size_bars(a.F_TABLE, a.LENGTHS, SIZES);
  } else {
    for (int b = 0; b < NUM_BARS; ++b) SIZES[b] = size_one_bar(a.F_TABLE[b], a.LENGTHS[b]);
  }
  T R = T(0.0f);
  for (const BasicBarSize<T>& size : SIZES) {
    const T reference = T(0.0f);
    const T radius = size.solid ? lower_limited(size, reference) : reference;
    if (radius > R) R = radius;
  }
  // The weight is added up here and stored once.
  T weight = T(0.0f);
  for (int b = 1; b <= NUM_BARS; ++b) {
    const BasicBarSize<T>& size = SIZES[b - 1];
    const T r = lower_limited(size, R);
    const T bar = bar_weight(size, r, a.L(b));
    RADII[b - 1] = size.solid ? r : R;
    INNER_RADII[b - 1] = size.solid ? T(0.0f) : r;
    BAR_WEIGHTS[b - 1] = bar;
    weight = stored<T>(d(bar) + d(weight));
    if (!size.settled) a.GUARDS |= Guard::tube_unsettled;
    NOTES.TUBE[b - 1] = !size.solid;
  }
  WEIGHT = weight;
  NOTES.REFERENCE_RADIUS = R;
}

// Angles of the tip bar and the five diagonals against the straight chord,
// in degrees between 0 and 180.
template <class T>
void bar_angles(Analysis<T>& a, std::span<T, NUM_ANGLES> ANGLES) {
  for (int j = 1; j <= NUM_ANGLES; ++j) {
    const int n = ANGLE_CHORD_NODES[j - 1];
    const int m = 2 * j + 1;
    if (a.X(n) == a.X(m)) {
      ANGLES[j - 1] = 90.0f;
      a.GUARDS |= Guard::vertical_angle;
    } else {
      T angle;
      if constexpr (std::is_same_v<T, float>) {
        angle = stored<T>(std::atan((d(a.Y(m)) - d(a.Y(n))) / (d(a.X(n)) - d(a.X(m)))) * 180.0 /
                          double(ANGLE_PI));
      } else {
        angle = structural::detail::atan_of(T((d(a.Y(m)) - d(a.Y(n))) / (d(a.X(n)) - d(a.X(m))))) * 180.0 /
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
  T shortest = a.L(1);
  T longest = a.L(1);
  for (int b = 2; b <= NUM_BARS; ++b) {
    if (a.L(b) < shortest) shortest = a.L(b);
    if (a.L(b) > longest) longest = a.L(b);
  }
  MINDIST = shortest;
  MAXDIST = longest;
}

// Straight-chord nodes 1, 2, 4, ..., 14 and their distance from the wall in
// panel lengths.
inline constexpr int CHORD_NODES[8] = {1, 2, 4, 6, 8, 10, 12, 14};
inline constexpr int CHORD_PANELS[8] = {7, 6, 5, 4, 3, 2, 1, 0};
inline constexpr int WALL_TOP_NODE = structural::truss::ROLLER_NODE;
inline constexpr int FIRST_LOAD = 2 * DESIGN_NODES;  // DESIGN(13) is load 1

// The bar table is the library's BARS: the analysis forms every coordinate
// difference as first end minus second end, so the order matters.
static_assert(structural::truss::BARS.size() == NUM_BARS);

}  // namespace analysis

// SINIT_STATIK2 over T: writes the fixed truss into STATIK: bar table,
// straight-chord and wall nodes, loads DESIGN(13..19).
template <class T>
void sinit_statik(BasicStatikBlock<T>& STATIK, const T (&DESIGN)[DESIGN_SIZE], const T& PANEL_LENGTH,
                  const T& TRUSS_HEIGHT) {
  using namespace analysis;
  for (int b = 0; b < NUM_BARS; ++b) {
    STATIK.BAR_NODES[b][0] = structural::truss::BARS[b][0];
    STATIK.BAR_NODES[b][1] = structural::truss::BARS[b][1];
  }

  // The loads act along y at the straight-chord nodes; they are used as given.
  for (int m = 0; m < NUM_LOADS; ++m) STATIK.NODE_LOADS[m] = DESIGN[FIRST_LOAD + m];

  // The straight chord lies on y = 0, one panel length between its nodes,
  // from the tip (7 panels out) to the wall support (x = 0).
  for (int c = 0; c < 8; ++c) {
    const int n = CHORD_NODES[c] - 1;
    STATIK.NODE_X[n] = stored<T>(d(PANEL_LENGTH) * double(CHORD_PANELS[c]));
    STATIK.NODE_Y[n] = T(0.0f);
  }

  // The upper wall support sits on the wall line at the truss height.
  STATIK.NODE_X[WALL_TOP_NODE - 1] = T(0.0f);
  STATIK.NODE_Y[WALL_TOP_NODE - 1] = TRUSS_HEIGHT;

  // Design nodes 3, 5, ..., 13 are placed by smain_statik.
}

// SMAIN_STATIK2 over T: the evaluation of one design over its block, set up
// by sinit_statik: places the design nodes, finds lengths and forces, sizes
// the bars in two passes and fills the results.
template <class T>
void smain_statik(BasicStatikBlock<T>& STATIK, const T (&DESIGN)[DESIGN_SIZE], T& WEIGHT, const T& PANEL_LENGTH,
                  const T& TRUSS_HEIGHT, std::span<T, 6> ANGLES, T& MINDIST, T& MAXDIST,
                  std::span<T, NUM_BARS> FORCES, std::span<T, NUM_BARS> RADII, std::span<T, NUM_BARS> LENGTHS,
                  std::span<T, NUM_BARS> INNER_RADII, std::span<T, NUM_BARS> BAR_WEIGHTS,
                  BasicAnalysisNotes<T>& NOTES) {
  using structural::detail::d;
  const T& PL = PANEL_LENGTH;
  const T& TH = TRUSS_HEIGHT;
  analysis::place_design_nodes(STATIK, DESIGN, PL, TH);

  analysis::Analysis<T> a(STATIK, LENGTHS);
  for (int m = 1; m <= NUM_LOADS; ++m) a.LOAD_TABLE[m - 1] = d(a.P(m));
  for (int v = 0; v <= analysis::NUM_PANELS; ++v) a.ARM_TABLE[v] = double(v) * d(PL);
  analysis::bar_geometry(a);
  analysis::tip_forces(a, PL);
  analysis::panel_forces<1>(a, PL);
  analysis::panel_forces<2>(a, PL);
  analysis::panel_forces<3>(a, PL);
  analysis::panel_forces<4>(a, PL);
  analysis::panel_forces<5>(a, PL);
  analysis::panel_forces<6>(a, PL);
  analysis::wall_post_force(a);
  analysis::size_bars(a, WEIGHT, RADII, INNER_RADII, BAR_WEIGHTS, NOTES);
  analysis::bar_angles(a, ANGLES);
  analysis::length_extremes(a, MINDIST, MAXDIST);
  for (int b = 0; b < NUM_BARS; ++b) FORCES[b] = a.F_TABLE[b];
  NOTES.GUARDS = a.GUARDS;
}

}  // namespace structural::truss::detail
