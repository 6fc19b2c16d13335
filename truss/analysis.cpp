// Force analysis of the cantilever truss by the method of sections, bar
// sizing in two passes, angles and bar-length extremes. Each phase is one
// function over the design's block and the result tables.
#include "truss/analysis.hpp"

#include <cmath>
#include <span>
#include <structural/truss.hpp>

#include "truss/bar_sizing.hpp"

namespace structural::truss::detail {

namespace {

using structural::truss::Guard;

// Rounds a double-precision expression to the single precision it is stored in.
float stored(double x) { return static_cast<float>(x); }

constexpr float AREA_FLOOR = 1e-8f;          // floor of Heron's squared-area term
constexpr float SIDE_FLOOR = 1e-8f;          // floor of the side an altitude stands on
constexpr float LEVER_FLOOR = 1e-6f;         // floor of a straight-chord lever arm
constexpr float TIP_FORCE_FLAT = 1.0e6f;     // bar 1 when node 3 lies on the chord
constexpr float ANGLE_PI = 3.14159f;         // the angles use this, not pi
constexpr int NUM_PANELS = 6;
constexpr int NUM_ANGLES = 6;
constexpr int ANGLE_CHORD_NODES[NUM_ANGLES] = {1, 2, 4, 6, 8, 10};

// One analysis: the block it reads, its own tables by 1-based bar number, and
// the caller's lengths, which the altitude floors may raise.
struct Analysis {
  // The tables are filled, every entry, before they are read.
  Analysis(StatikBlock& block, std::span<float, NUM_BARS> lengths) : STATIK(block), LENGTHS(lengths) {}

  StatikBlock& STATIK;
  std::span<float, NUM_BARS> LENGTHS;
  float DX_TABLE[NUM_BARS];
  float F_TABLE[NUM_BARS];
  // The loads and the lever arms of whole panel lengths in double, as every
  // force takes them, converted and multiplied once for all.
  double LOAD_TABLE[NUM_LOADS];        // double(P(m))
  double ARM_TABLE[NUM_PANELS + 1];    // double(v) * double(PL), v = 0..6
  std::uint32_t GUARDS = 0;

  float X(int n) const { return STATIK.NODE_X[n - 1]; }
  float Y(int n) const { return STATIK.NODE_Y[n - 1]; }
  float P(int m) const { return STATIK.NODE_LOADS[m - 1]; }
  float DX(int b) const { return DX_TABLE[b - 1]; }
  double LOAD(int m) const { return LOAD_TABLE[m - 1]; }
  double ARM(int v) const { return ARM_TABLE[v]; }
  float& L(int b) { return LENGTHS[b - 1]; }
  float& F(int b) { return F_TABLE[b - 1]; }
  float altitude(int p, int q, int r);
};

// Heron's formula, SHDRCK2, inlined into the analysis.
inline float heron_altitude(float& p, const float& q, const float& r, std::uint32_t& GUARDS) {
  const float s = stored((double(p) + double(q) + double(r)) * 0.5);
  float Q = stored((double(s) - double(r)) * (((double(s) - double(p)) * double(s)) * (double(s) - double(q))));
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
  return stored(std::sqrt(double(Q)) * (2.0 / double(p)));
}

float Analysis::altitude(int p, int q, int r) { return heron_altitude(L(p), L(q), L(r), GUARDS); }

// Design node k is truss node 2k+1, scaled by the panel length and height.
void place_design_nodes(StatikBlock& STATIK, const float (&DESIGN)[DESIGN_SIZE], float PL, float TH) {
  for (int k = 1; k <= DESIGN_NODES; ++k) {
    STATIK.NODE_X[2 * k] = stored(double(DESIGN[2 * k - 2]) * double(PL));
    STATIK.NODE_Y[2 * k] = stored(double(DESIGN[2 * k - 1]) * double(TH));
  }
}

// Bar geometry, first end minus second end.
void bar_geometry(Analysis& a) {
  for (int b = 0; b < NUM_BARS; ++b) {
    const int i = a.STATIK.BAR_NODES[b][0];
    const int j = a.STATIK.BAR_NODES[b][1];
    const float dx = stored(double(a.X(i)) - double(a.X(j)));
    const float dy = stored(double(a.Y(i)) - double(a.Y(j)));
    a.DX_TABLE[b] = dx;
    a.LENGTHS[b] = stored(std::sqrt(double(dy) * double(dy) + double(dx) * double(dx)));
  }
}

// Tip: vertical balance of node 1 carries load 1 into bar 2, horizontal
// balance into bar 1. Node 3 on the chord leaves bar 1 without lever arm.
void tip_forces(Analysis& a, float PL) {
  if (a.Y(3) == 0.0f) {
    a.F(1) = TIP_FORCE_FLAT;
    a.GUARDS |= Guard::tip_on_chord;
  } else {
    a.F(1) = stored(a.LOAD(1) * double(a.DX(2)) / double(a.Y(3)) * -1.0);
  }
  // Distance of node 2 from the line of bar 2.
  float h = a.altitude(2, 3, 1);
  if (a.Y(3) < 0.0f) h = -h;
  a.F(2) = stored(a.LOAD(1) * double(PL) / double(h));
}

// Panel k lies between the posts at nodes 2k and 2k+2; its triangle of nodes
// 2k, 2k+1, 2k+3 is bounded by the post, the diagonal and the shaped chord.
// Each force comes from the moment, about one node, of the loads outboard of
// a cut, plus a force already known. Load P(k+1-v) sits at node 2(k-v) (node
// 1 for v = k), v panel lengths outboard of node 2k. Each panel is its own
// instance, so that its sums are laid out term by term for their fixed length.
template <int k>
void panel_forces(Analysis& a, float PL) {
  const int post = 4 * k - 1;
  const int chord = 4 * k;
  const int diagonal = 4 * k + 1;
  const int shaped = 4 * k + 2;
  const int upper = 2 * k + 1;  // design node at the top of the post
  const int next = 2 * k + 3;   // next shaped-chord node towards the wall

  // Straight chord, moment about node 2k+3; its lever arm is that node's
  // height, floored so a node on or below the chord gives a finite force.
  float S1 = 0.0f;
  for (int v = 0; v <= k; ++v) {
    S1 = stored(double(S1) + (a.ARM(v) + double(a.DX(diagonal))) * a.LOAD(k + 1 - v));
  }
  float d = a.Y(next);
  if (d < LEVER_FLOOR) {
    d = LEVER_FLOOR;
    a.GUARDS |= Guard::lever_floor;
  }
  a.F(chord) = stored(double(S1) / double(d) * -1.0);

  // Shaped chord, moment about node 2k; lever arm is the distance of node 2k
  // from the shaped chord.
  float S2 = 0.0f;
  for (int n = 1; n <= k; ++n) {
    S2 = stored(double(S2) + (double(n) * a.LOAD(k + 1 - n)) * double(PL));
  }
  {
    float h = a.altitude(shaped, diagonal, post);
    if (a.Y(upper) < 0.0f) h = -h;
    a.F(shaped) = stored(double(S2) / double(h));
  }

  // Diagonal, moment about node 2k+1, with the straight chord just found;
  // lever arm is the distance of node 2k+1 from the diagonal.
  float S3 = 0.0f;
  for (int v = 0; v <= k; ++v) {
    S3 = stored(double(S3) + (a.ARM(v) + double(a.DX(post))) * a.LOAD(k + 1 - v));
  }
  S3 = stored(double(a.F(chord)) * double(a.Y(upper)) + double(S3));
  {
    float h = a.altitude(diagonal, shaped, post);
    if (a.X(next) > a.X(upper)) h = -h;
    a.F(diagonal) = stored(double(S3) / double(h) * -1.0);
  }

  // Post, moment about node 2k+3, with the straight chord of the panel
  // outboard (bar 1 for the first panel); lever arm is the distance of node
  // 2k+3 from the post.
  float S4 = 0.0f;
  for (int n = 1; n <= k; ++n) {
    S4 = stored(double(S4) + (a.ARM(n) + double(a.DX(diagonal))) * a.LOAD(k + 1 - n));
  }
  const float Fc = (k == 1) ? a.F(1) : a.F(4 * k - 4);
  S4 = stored(double(Fc) * double(a.Y(next)) + double(S4));
  {
    float h = a.altitude(post, shaped, diagonal);
    if (a.X(next) > a.X(upper)) h = -h;
    a.F(post) = stored(double(S4) / double(h) * -1.0);
  }
}

// Wall post: node 15 is held in x only, so the post takes the whole load.
void wall_post_force(Analysis& a) {
  float S = 0.0f;
  for (int m = 1; m <= NUM_LOADS; ++m) S = stored(double(S) + a.LOAD(m));
  a.F(27) = -S;
}

// Sizing pass 1 finds the largest solid-rod radius R; pass 2 sizes every bar
// again with R as reference, so no bar is thinner than 0.2 R, and adds up the
// weights. A tube leaves the radius variable at R. The reference radius only
// sets the lower limit a bar's radius is raised to, so each bar's stress and
// buckling checks are made once and finished in each pass against that
// pass's reference: the same values as sizing it twice. Pass 1 looks only at
// the radius (its weights are never used), pass 2 at both, and notes each
// bar's kind.
void size_bars(Analysis& a, float& WEIGHT, std::span<float, NUM_BARS> RADII, AnalysisNotes& NOTES) {
  BarSize SIZES[NUM_BARS];
  size_bars(a.F_TABLE, a.LENGTHS, SIZES);
  float R = 0.0f;
  for (const BarSize& size : SIZES) {
    const float reference = 0.0f;
    const float radius = size.solid ? lower_limited(size, reference) : reference;
    if (radius > R) R = radius;
  }
  // The weight is added up here and stored once.
  float weight = 0.0f;
  for (int b = 1; b <= NUM_BARS; ++b) {
    const BarSize& size = SIZES[b - 1];
    float BAR_WEIGHT;
    float radius = R;
    finish_bar(size, a.L(b), BAR_WEIGHT, radius);
    RADII[b - 1] = radius;
    weight = stored(double(BAR_WEIGHT) + double(weight));
    if (!size.settled) a.GUARDS |= Guard::tube_unsettled;
    NOTES.TUBE[b - 1] = !size.solid;
  }
  WEIGHT = weight;
  NOTES.REFERENCE_RADIUS = R;
}

// Angles of the tip bar and the five diagonals against the straight chord,
// in degrees between 0 and 180.
void bar_angles(Analysis& a, std::span<float, NUM_ANGLES> ANGLES) {
  for (int j = 1; j <= NUM_ANGLES; ++j) {
    const int n = ANGLE_CHORD_NODES[j - 1];
    const int m = 2 * j + 1;
    if (a.X(n) == a.X(m)) {
      ANGLES[j - 1] = 90.0f;
      a.GUARDS |= Guard::vertical_angle;
    } else {
      float angle = stored(std::atan((double(a.Y(m)) - double(a.Y(n))) / (double(a.X(n)) - double(a.X(m)))) *
                           180.0 / double(ANGLE_PI));
      if (angle < 0.0f) angle = stored(double(angle) + 180.0);
      ANGLES[j - 1] = angle;
    }
  }
}

// Shortest and longest bar, after the zero-length floors of the altitudes.
void length_extremes(Analysis& a, float& MINDIST, float& MAXDIST) {
  float shortest = a.L(1);
  float longest = a.L(1);
  for (int b = 2; b <= NUM_BARS; ++b) {
    if (a.L(b) < shortest) shortest = a.L(b);
    if (a.L(b) > longest) longest = a.L(b);
  }
  MINDIST = shortest;
  MAXDIST = longest;
}

}  // namespace

float SHDRCK2(float& p, const float& q, const float& r) {
  std::uint32_t unused = 0;
  return heron_altitude(p, q, r, unused);
}

void SMAIN_STATIK2(StatikBlock& STATIK, const float (&DESIGN)[DESIGN_SIZE], float& WEIGHT,
                   const float& PANEL_LENGTH, const float& TRUSS_HEIGHT, std::span<float, 6> ANGLES, float& MINDIST,
                   float& MAXDIST, std::span<float, NUM_BARS> FORCES, std::span<float, NUM_BARS> RADII,
                   std::span<float, NUM_BARS> LENGTHS, AnalysisNotes& NOTES) {
  const float PL = PANEL_LENGTH;
  const float TH = TRUSS_HEIGHT;
  place_design_nodes(STATIK, DESIGN, PL, TH);

  Analysis a(STATIK, LENGTHS);
  for (int m = 1; m <= NUM_LOADS; ++m) a.LOAD_TABLE[m - 1] = double(a.P(m));
  for (int v = 0; v <= NUM_PANELS; ++v) a.ARM_TABLE[v] = double(v) * double(PL);
  bar_geometry(a);
  tip_forces(a, PL);
  panel_forces<1>(a, PL);
  panel_forces<2>(a, PL);
  panel_forces<3>(a, PL);
  panel_forces<4>(a, PL);
  panel_forces<5>(a, PL);
  panel_forces<6>(a, PL);
  wall_post_force(a);
  size_bars(a, WEIGHT, RADII, NOTES);
  bar_angles(a, ANGLES);
  length_extremes(a, MINDIST, MAXDIST);
  for (int b = 0; b < NUM_BARS; ++b) FORCES[b] = a.F_TABLE[b];
  NOTES.GUARDS = a.GUARDS;
}

}  // namespace structural::truss::detail
