// Force analysis of the cantilever truss by the method of sections, bar
// sizing in two passes, angles and bar-length extremes. Each phase is one
// function over the design's block and the result.
#include "truss/analysis.hpp"

#include <cmath>
#include <span>

#include "truss/bar_sizing.hpp"

namespace structural::truss::detail {

namespace {

// Rounds a double-precision expression to the single precision it is stored in.
float stored(double x) { return static_cast<float>(x); }

constexpr float LEVER_FLOOR = 1e-6f;         // floor of a straight-chord lever arm
constexpr float TIP_FORCE_FLAT = 1.0e6f;     // bar 1 when node 3 lies on the chord
constexpr float ANGLE_PI = 3.14159f;         // the angles use this, not pi
constexpr int NUM_PANELS = 6;

// One analysis: the block it reads, its own tables by 1-based bar number, and
// the caller's lengths, which the altitude floors may raise.
struct Analysis {
  // The tables are filled, every entry, before they are read.
  Analysis(StatikBlock& block, std::span<float, BARS_COUNT> lengths) : STATIK(block), LENGTHS(lengths) {}

  StatikBlock& STATIK;
  std::span<float, BARS_COUNT> LENGTHS;
  float dx_table[BARS_COUNT];
  float force_table[BARS_COUNT];
  // The loads and the lever arms of whole panel lengths in double, as every
  // force takes them, converted and multiplied once for all.
  double load_table[LOADS];          // double(P(m))
  double arm_table[NUM_PANELS + 1];  // double(v) * double(PL), v = 0..6
  std::uint32_t guards = 0;

  // x and y of node n, the x difference, length and force of bar b, load m
  // and the lever arm of v panel lengths, all by 1-based number.
  float x(int n) const { return STATIK.NODE_X[n - 1]; }
  float y(int n) const { return STATIK.NODE_Y[n - 1]; }
  float dx(int b) const { return dx_table[b - 1]; }
  double load(int m) const { return load_table[m - 1]; }
  double arm(int v) const { return arm_table[v]; }
  float& length(int b) { return LENGTHS[b - 1]; }
  float& force(int b) { return force_table[b - 1]; }
  // SHDRCK2 of bars p, q and r.
  float altitude(int p, int q, int r) { return SHDRCK2(length(p), length(q), length(r), guards); }
};

// Design node k is truss node 2k+1, scaled by the panel length and height.
void place_design_nodes(StatikBlock& STATIK, const Design& DESIGN, float PL, float TH) {
  for (int k = 1; k <= DESIGN_NODES_COUNT; ++k) {
    STATIK.NODE_X[2 * k] = stored(double(DESIGN.nodes[k - 1].x) * double(PL));
    STATIK.NODE_Y[2 * k] = stored(double(DESIGN.nodes[k - 1].y) * double(TH));
  }
}

// Bar geometry, first end minus second end.
void bar_geometry(Analysis& a) {
  for (int b = 0; b < BARS_COUNT; ++b) {
    const int i = a.STATIK.BAR_NODES[b][0];
    const int j = a.STATIK.BAR_NODES[b][1];
    const float dx = stored(double(a.x(i)) - double(a.x(j)));
    const float dy = stored(double(a.y(i)) - double(a.y(j)));
    a.dx_table[b] = dx;
    a.LENGTHS[b] = stored(std::sqrt(double(dy) * double(dy) + double(dx) * double(dx)));
  }
}

// Tip: vertical balance of node 1 carries load 1 into bar 2, horizontal
// balance into bar 1. Node 3 on the chord leaves bar 1 without lever arm.
void tip_forces(Analysis& a, float PL) {
  if (a.y(3) == 0.0f) {
    a.force(1) = TIP_FORCE_FLAT;
    a.guards |= Guard::tip_on_chord;
  } else {
    a.force(1) = stored(a.load(1) * double(a.dx(2)) / double(a.y(3)) * -1.0);
  }
  // Distance of node 2 from the line of bar 2.
  float h = a.altitude(2, 3, 1);
  if (a.y(3) < 0.0f) h = -h;
  a.force(2) = stored(a.load(1) * double(PL) / double(h));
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
    S1 = stored(double(S1) + (a.arm(v) + double(a.dx(diagonal))) * a.load(k + 1 - v));
  }
  float d = a.y(next);
  if (d < LEVER_FLOOR) {
    d = LEVER_FLOOR;
    a.guards |= Guard::lever_floor;
  }
  a.force(chord) = stored(double(S1) / double(d) * -1.0);

  // Shaped chord, moment about node 2k; lever arm is the distance of node 2k
  // from the shaped chord.
  float S2 = 0.0f;
  for (int n = 1; n <= k; ++n) {
    S2 = stored(double(S2) + (double(n) * a.load(k + 1 - n)) * double(PL));
  }
  {
    float h = a.altitude(shaped, diagonal, post);
    if (a.y(upper) < 0.0f) h = -h;
    a.force(shaped) = stored(double(S2) / double(h));
  }

  // Diagonal, moment about node 2k+1, with the straight chord just found;
  // lever arm is the distance of node 2k+1 from the diagonal.
  float S3 = 0.0f;
  for (int v = 0; v <= k; ++v) {
    S3 = stored(double(S3) + (a.arm(v) + double(a.dx(post))) * a.load(k + 1 - v));
  }
  S3 = stored(double(a.force(chord)) * double(a.y(upper)) + double(S3));
  {
    float h = a.altitude(diagonal, shaped, post);
    if (a.x(next) > a.x(upper)) h = -h;
    a.force(diagonal) = stored(double(S3) / double(h) * -1.0);
  }

  // Post, moment about node 2k+3, with the straight chord of the panel
  // outboard (bar 1 for the first panel); lever arm is the distance of node
  // 2k+3 from the post.
  float S4 = 0.0f;
  for (int n = 1; n <= k; ++n) {
    S4 = stored(double(S4) + (a.arm(n) + double(a.dx(diagonal))) * a.load(k + 1 - n));
  }
  const float Fc = (k == 1) ? a.force(1) : a.force(4 * k - 4);
  S4 = stored(double(Fc) * double(a.y(next)) + double(S4));
  {
    float h = a.altitude(post, shaped, diagonal);
    if (a.x(next) > a.x(upper)) h = -h;
    a.force(post) = stored(double(S4) / double(h) * -1.0);
  }
}

// Wall post: node 15 is held in x only, so the post takes the whole load.
void wall_post_force(Analysis& a) {
  float S = 0.0f;
  for (int m = 1; m <= LOADS; ++m) S = stored(double(S) + a.load(m));
  a.force(27) = -S;
}

// Sizing pass 1 finds the largest solid-rod radius R; pass 2 sizes every bar
// again with R as reference, so no bar is thinner than 0.2 R, and adds up the
// weights. A tube leaves the radius variable at R. The reference radius only
// sets the lower limit a bar's radius is raised to, so each bar's stress and
// buckling checks are made once and finished in each pass against that
// pass's reference: the same values as sizing it twice. Pass 1 looks only at
// the radius (its weights are never used), pass 2 at both, and notes each
// bar's kind.
void sizing_passes(Analysis& a, Result& result) {
  BarSize sizes[BARS_COUNT];
  size_bars(a.force_table, a.LENGTHS, sizes);
  float R = 0.0f;
  for (const BarSize& size : sizes) {
    const float reference = 0.0f;
    const float radius = size.solid ? lower_limited(size, reference) : reference;
    if (radius > R) R = radius;
  }
  // The weight is added up here and stored once.
  float weight = 0.0f;
  for (int b = 1; b <= BARS_COUNT; ++b) {
    const BarSize& size = sizes[b - 1];
    float BAR_WEIGHT;
    float radius = R;
    SBARWGT2(BAR_WEIGHT, size, a.length(b), radius);
    result.radii[b - 1] = radius;
    weight = stored(double(BAR_WEIGHT) + double(weight));
    if (!size.settled) a.guards |= Guard::tube_unsettled;
    result.kinds[b - 1] = size.solid ? BarKind::rod : BarKind::tube;
  }
  result.weight = weight;
  result.reference_radius = R;
}

// Angles of the tip bar and the five diagonals (ANGLE_BARS) against the
// straight chord, in degrees between 0 and 180.
void bar_angles(Analysis& a, std::span<float, ANGLES_COUNT> ANGLES) {
  for (int j = 1; j <= ANGLES_COUNT; ++j) {
    const int n = a.STATIK.BAR_NODES[ANGLE_BARS[j - 1] - 1][0];  // on the straight chord
    const int m = a.STATIK.BAR_NODES[ANGLE_BARS[j - 1] - 1][1];  // design node 2j+1
    if (a.x(n) == a.x(m)) {
      ANGLES[j - 1] = 90.0f;
      a.guards |= Guard::vertical_angle;
    } else {
      float angle = stored(std::atan((double(a.y(m)) - double(a.y(n))) / (double(a.x(n)) - double(a.x(m)))) *
                           180.0 / double(ANGLE_PI));
      if (angle < 0.0f) angle = stored(double(angle) + 180.0);
      ANGLES[j - 1] = angle;
    }
  }
}

// Shortest and longest bar, after the zero-length floors of the altitudes.
void length_extremes(Analysis& a, float& MINDIST, float& MAXDIST) {
  float shortest = a.length(1);
  float longest = a.length(1);
  for (int b = 2; b <= BARS_COUNT; ++b) {
    if (a.length(b) < shortest) shortest = a.length(b);
    if (a.length(b) > longest) longest = a.length(b);
  }
  MINDIST = shortest;
  MAXDIST = longest;
}

}  // namespace

void SMAIN_STATIK2(StatikBlock& STATIK, const Design& DESIGN, Result& result) {
  const float PL = DESIGN.panel_length;
  const float TH = DESIGN.height;
  place_design_nodes(STATIK, DESIGN, PL, TH);

  Analysis a(STATIK, result.lengths);
  for (int m = 1; m <= LOADS; ++m) a.load_table[m - 1] = double(STATIK.NODE_LOADS[m - 1]);
  for (int v = 0; v <= NUM_PANELS; ++v) a.arm_table[v] = double(v) * double(PL);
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
