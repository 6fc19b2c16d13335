// SMAIN_STATIK2 and SHDRCK2: the bar forces checked by node equilibrium
// worked out from the geometry, the guards for degenerate shapes, the bar
// angles and lengths, and the two sizing passes.
#include "truss/analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "tests/truss/truss_reference.hpp"
#include "truss/bar_sizing.hpp"

namespace truss = structural::truss::detail;

namespace {

using structural::truss::BARS_COUNT;
using structural::truss::Design;
using structural::truss::evaluate;
using structural::truss::NODES;
using structural::truss::Result;
using truss_test::load_node;
using truss_test::Nodes;
using truss_test::nodes_of;
using truss_test::size_and_weigh;

// ---------------------------------------------------------------- SHDRCK2

struct TriangleCase {
  float p, q, r;
  long double altitude;  // distance of the vertex opposite p from side p
};

// SHDRCK2 with the guard flags it notes.
float altitude(float& p, const float& q, const float& r, std::uint32_t& guards) {
  return truss::SHDRCK2(p, q, r, guards);
}

TEST(Analysis, AltitudeMatchesTheGeometryOfTheTriangle) {
  // Triangle with side p on the x axis from (0,0) to (p,0) and the third
  // vertex at (u, v): the altitude onto p is v.
  auto side = [](long double dx, long double dy) { return std::sqrt(dx * dx + dy * dy); };
  const long double u = 0.7L, v = 0.45L, base = 2.3L;
  const TriangleCase cases[] = {
      {5.0f, 3.0f, 4.0f, 2.4L},   // right triangle onto the hypotenuse
      {3.0f, 4.0f, 5.0f, 4.0L},   // onto a leg: the other leg
      {4.0f, 5.0f, 3.0f, 3.0L},
      {2.0f, 2.0f, 2.0f, std::sqrt(3.0L)},
      {float(base), float(side(u, v)), float(side(base - u, v)), v},
      {float(base), float(side(base - u, v)), float(side(u, v)), v},
  };
  for (const TriangleCase& c : cases) {
    float p = c.p;
    const float q = c.q, r = c.r;
    std::uint32_t guards = 0;
    const float h = altitude(p, q, r, guards);
    // The sides are single-precision values of the exact sides; allow for that.
    EXPECT_NEAR(h, double(c.altitude), 1e-6 * double(c.altitude)) << c.p << " " << c.q << " " << c.r;
    EXPECT_EQ(p, c.p);
    EXPECT_EQ(guards, 0u);
  }
  // The 3-4-5 triangle has exact sides: the altitude is the rounded 2.4.
  float p = 5.0f;
  std::uint32_t guards = 0;
  EXPECT_EQ(altitude(p, 3.0f, 4.0f, guards), 2.4f);
}

TEST(Analysis, AltitudeOfAFlatTriangleIsOfTheFlooredArea) {
  // Collinear vertices: the squared-area term is floored at 1e-8, so the
  // altitude is 2 * 1e-4 / p instead of 0.
  const float sides[][3] = {{2.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 1.0f}, {0.625f, 1.25f, 0.625f},
                            {3.0f, 1.0f, 1.0f}};  // the last is not even a triangle
  for (const auto& s : sides) {
    float p = s[0];
    std::uint32_t guards = 0;
    const float h = altitude(p, s[1], s[2], guards);
    EXPECT_NEAR(h, 2e-4 / double(s[0]), 1e-6 * 2e-4 / double(s[0])) << s[0] << " " << s[1];
    EXPECT_EQ(p, s[0]);
    EXPECT_EQ(guards, structural::truss::area_floor) << s[0] << " " << s[1];
  }
}

TEST(Analysis, AltitudeRaisesAShortFirstSideInTheCallersStorage) {
  for (float start : {0.0f, -0.0f, 5e-9f}) {
    float p = start;
    const float q = 1.0f, r = 1.0f;
    std::uint32_t guards = 0;
    const float h = altitude(p, q, r, guards);
    EXPECT_EQ(p, 1e-8f) << start;
    EXPECT_NE(guards & structural::truss::length_floor, 0u) << start;
    EXPECT_EQ(q, 1.0f);
    EXPECT_EQ(r, 1.0f);
    EXPECT_NEAR(h, 2e-4 / 1e-8, 1e-6 * 2e4) << start;
  }
  // Exactly the floor is not raised further and not changed.
  float p = 1e-8f;
  std::uint32_t guards = 0;
  altitude(p, 1.0f, 1.0f, guards);
  EXPECT_EQ(p, 1e-8f);
  EXPECT_EQ(guards & structural::truss::length_floor, 0u);
}

// ------------------------------------------------------- well-shaped trusses

// Well-shaped designs: design nodes above the chord, x strictly decreasing
// towards the wall, y not falling towards the wall, no flat panel triangle.
// Each is named for the test names and failure messages.
struct WellShapedCase {
  const char* name;
  Design design;
};
void PrintTo(const WellShapedCase& c, std::ostream* os) { *os << c.name; }

const WellShapedCase WELL_SHAPED[] = {
    {"EqualLoads",
     {{{{6.0f, 0.2f}, {5.2f, 0.35f}, {3.9f, 0.5f}, {3.1f, 0.65f}, {1.8f, 0.8f}, {1.2f, 0.95f}}},
      1.0f, 1.0f, {1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f}}},
    {"MixedLoadsOnLongPanels",
     {{{{6.3f, 0.25f}, {4.7f, 0.3f}, {4.2f, 0.45f}, {2.8f, 0.6f}, {2.3f, 0.75f}, {0.7f, 0.9f}}},
      2.5f, 1.5f, {-800.0f, 300.0f, -1200.0f, 0.0f, 450.0f, -50.0f, 2000.0f}}},
    {"AlternatingLoadsOnATallTruss",
     {{{{5.8f, 0.2f}, {5.1f, 0.4f}, {4.1f, 0.55f}, {2.9f, 0.7f}, {2.2f, 0.85f}, {0.9f, 0.95f}}},
      0.8f, 3.0f, {5.0f, -5.0f, 10.0f, -10.0f, 20.0f, -20.0f, 40.0f}}},
    {"DownwardLoadsOnALowTruss",
     {{{{6.2f, 0.3f}, {4.8f, 0.32f}, {4.3f, 0.5f}, {2.7f, 0.58f}, {1.9f, 0.77f}, {1.3f, 0.88f}}},
      1.2f, 0.5f, {-100.0f, -2000.0f, -300.0f, -4000.0f, -500.0f, -600.0f, -700.0f}}},
    {"OneLoadUnderHighNodes",
     {{{{6.1f, 0.9f}, {5.3f, 0.9f}, {4.0f, 0.92f}, {3.2f, 0.93f}, {2.0f, 0.94f}, {0.8f, 0.95f}}},
      3.0f, 2.0f, {0.0f, 0.0f, 0.0f, 250.0f, 0.0f, 0.0f, 0.0f}}},
};

// The analysis of each well-shaped design: WellShaped/Analysis.<test>/<design>.
class Analysis : public testing::TestWithParam<WellShapedCase> {};

TEST_P(Analysis, DesignNodesArePlacedInTheBlock) {
  const Design& d = GetParam().design;
  const Result res = evaluate(d);
  const Nodes n = nodes_of(d);
  for (int i = 0; i < NODES; ++i) {
    EXPECT_EQ(res.node_positions[i].x, n.x[i]) << "node " << i + 1;
    EXPECT_EQ(res.node_positions[i].y, n.y[i]) << "node " << i + 1;
  }
}

// Every free node is in equilibrium under its load and the bar forces: a
// compressive (positive) bar force pushes each end node away from the other
// end, a tensile one pulls it towards it. Node 14 is a full support and
// node 15 a roller that only takes x, so its y balance must hold too.
TEST_P(Analysis, ForcesBalanceEveryFreeNode) {
  const Design& d = GetParam().design;
  const Result res = evaluate(d);
  const Nodes n = nodes_of(d);
  const auto bars = truss_test::bar_table_by_rule();

  long double fx[NODES + 1] = {}, fy[NODES + 1] = {};
  long double largest = 0.0L;
  for (int b = 0; b < BARS_COUNT; ++b) {
    const int i = bars[b][0], j = bars[b][1];
    const long double ux = (long double)n.x[i - 1] - n.x[j - 1];
    const long double uy = (long double)n.y[i - 1] - n.y[j - 1];
    const long double len = std::sqrt(ux * ux + uy * uy);
    const long double F = res.forces[b];
    ASSERT_TRUE(std::isfinite(res.forces[b])) << "bar " << b + 1;
    fx[i] += F * ux / len;
    fy[i] += F * uy / len;
    fx[j] -= F * ux / len;
    fy[j] -= F * uy / len;
    largest = std::max(largest, std::fabs(F));
  }
  for (int m = 1; m <= 7; ++m) fy[load_node(m)] += d.loads[m - 1];

  ASSERT_GT(largest, 0.0L);
  const double tol = 1e-5 * double(largest);
  for (int node = 1; node <= 13; ++node) {
    EXPECT_NEAR(double(fx[node]), 0.0, tol) << "x balance at node " << node;
    EXPECT_NEAR(double(fy[node]), 0.0, tol) << "y balance at node " << node;
  }
  EXPECT_NEAR(double(fy[15]), 0.0, tol) << "y balance at node 15";
}

TEST_P(Analysis, LengthsAndTheirExtremes) {
  const Design& d = GetParam().design;
  const Result res = evaluate(d);
  const Nodes n = nodes_of(d);
  const auto bars = truss_test::bar_table_by_rule();
  long double shortest = std::numeric_limits<long double>::infinity(), longest = 0.0L;
  for (int b = 0; b < BARS_COUNT; ++b) {
    const int i = bars[b][0], j = bars[b][1];
    const long double len =
        std::hypot((long double)n.x[i - 1] - n.x[j - 1], (long double)n.y[i - 1] - n.y[j - 1]);
    EXPECT_NEAR(res.lengths[b], double(len), 2.5e-7 * double(len)) << "bar " << b + 1;
    shortest = std::min(shortest, len);
    longest = std::max(longest, len);
  }
  EXPECT_EQ(res.min_length, *std::min_element(res.lengths.begin(), res.lengths.end()));
  EXPECT_EQ(res.max_length, *std::max_element(res.lengths.begin(), res.lengths.end()));
  EXPECT_NEAR(res.min_length, double(shortest), 2.5e-7 * double(shortest));
  EXPECT_NEAR(res.max_length, double(longest), 2.5e-7 * double(longest));
}

// Reference angle of the bar from chord node a to design node b: the
// arctangent of rise over run (run measured from b to a), in degrees with
// the single-precision 3.14159 as the half turn, folded into [0, 180).
long double reference_angle(const Nodes& n, int a, int b) {
  const long double rise = (long double)n.y[b - 1] - n.y[a - 1];
  const long double run = (long double)n.x[a - 1] - n.x[b - 1];
  long double deg = std::atan(rise / run) * 180.0L / (long double)3.14159f;
  if (deg < 0.0L) deg += 180.0L;
  return deg;
}

constexpr int ANGLE_CHORD_NODE[6] = {1, 2, 4, 6, 8, 10};

TEST_P(Analysis, AnglesOfTheTipBarAndDiagonals) {
  const Design& d = GetParam().design;
  const Result res = evaluate(d);
  const Nodes n = nodes_of(d);
  for (int j = 1; j <= 6; ++j) {
    const long double expected = reference_angle(n, ANGLE_CHORD_NODE[j - 1], 2 * j + 1);
    EXPECT_NEAR(res.angles[j - 1], double(expected), 2.5e-7 * double(expected)) << "angle " << j;
    EXPECT_GT(res.angles[j - 1], 0.0f);
    EXPECT_LT(res.angles[j - 1], 90.0f);
  }
}

// Pass 1 finds the largest solid-rod radius R; pass 2 sizes every bar with R
// as reference. A bar's kind is seen through SBARWGT2 itself: a rod always
// writes its radius, a tube leaves whatever came in (here a negative marker,
// far below any lower limit that could matter).
TEST_P(Analysis, TwoSizingPassesGiveRadiiAndWeight) {
  const Design& d = GetParam().design;
  const Result res = evaluate(d);

  float R = 0.0f;
  bool tube[BARS_COUNT];
  for (int b = 0; b < BARS_COUNT; ++b) {
    float w = 0.0f, marker = -1.0f;
    size_and_weigh(w, res.forces[b], res.lengths[b], marker);
    tube[b] = (marker == -1.0f);
    if (!tube[b]) R = std::max(R, marker);
  }

  long double total = 0.0L;
  for (int b = 0; b < BARS_COUNT; ++b) {
    float w = 0.0f, radius = R;
    size_and_weigh(w, res.forces[b], res.lengths[b], radius);
    total += w;
    if (tube[b]) {
      EXPECT_EQ(res.radii[b], R) << "tube bar " << b + 1;
    } else {
      EXPECT_EQ(res.radii[b], radius) << "rod bar " << b + 1;
      EXPECT_GE(res.radii[b], static_cast<float>(double(R) * double(0.2f))) << "rod bar " << b + 1;
    }
  }
  EXPECT_NEAR(res.weight, double(total), 1e-6 * double(total));
}

INSTANTIATE_TEST_SUITE_P(WellShaped, Analysis, testing::ValuesIn(WELL_SHAPED),
                         [](const testing::TestParamInfo<WellShapedCase>& info) { return std::string(info.param.name); });

TEST(Analysis, HeavyDesignHasBothRodsAndTubes) {
  // Guards the sizing test above against a design where every bar is one kind.
  const Result res = evaluate(WELL_SHAPED[0].design);
  int tubes = 0, rods = 0;
  float R = 0.0f;
  for (int b = 0; b < BARS_COUNT; ++b) {
    float w = 0.0f, marker = -1.0f;
    size_and_weigh(w, res.forces[b], res.lengths[b], marker);
    if (marker == -1.0f) ++tubes; else { ++rods; R = std::max(R, marker); }
  }
  EXPECT_GT(tubes, 0);
  EXPECT_GT(rods, 0);
  EXPECT_GT(R, 0.0f);
  EXPECT_GT(res.weight, 0.0f);
}

// ------------------------------------------------------------------ guards

// The design with design node k (1-based) at other factors.
Design with_node(const Design& base, int k, structural::truss::Point factors) {
  Design d = base;
  d.nodes[k - 1] = factors;
  return d;
}

// The design with the y factor of design node k (1-based) changed.
Design with_y(const Design& base, int k, float y) { return with_node(base, k, {base.nodes[k - 1].x, y}); }

// Moment about node c of loads 1 to last (those outboard of a section cut),
// each load times (x of its node - x of c).
long double section_moment(const Design& d, int last, int c) {
  const Nodes n = nodes_of(d);
  long double s = 0.0L;
  for (int m = 1; m <= last; ++m) {
    const int node = load_node(m);
    s += (long double)d.loads[m - 1] * ((long double)n.x[node - 1] - n.x[c - 1]);
  }
  return s;
}

// Moment about node c of everything acting on the free body made of the
// nodes marked inside: the loads on them and the forces of the bars that
// cross the cut (compression pushing the inside end away from the outside).
long double free_body_moment(const Design& d, const Result& res, const bool (&inside)[NODES + 1],
                             int c) {
  const Nodes n = nodes_of(d);
  const auto bars = truss_test::bar_table_by_rule();
  auto moment = [&](int at, long double fx, long double fy) {
    const long double rx = (long double)n.x[at - 1] - n.x[c - 1];
    const long double ry = (long double)n.y[at - 1] - n.y[c - 1];
    return rx * fy - ry * fx;
  };
  long double m = 0.0L;
  for (int b = 0; b < BARS_COUNT; ++b) {
    int i = bars[b][0], j = bars[b][1];
    if (inside[i] == inside[j]) continue;
    if (!inside[i]) std::swap(i, j);
    const long double ux = (long double)n.x[i - 1] - n.x[j - 1];
    const long double uy = (long double)n.y[i - 1] - n.y[j - 1];
    const long double len = std::sqrt(ux * ux + uy * uy);
    m += moment(i, res.forces[b] * ux / len, res.forces[b] * uy / len);
  }
  for (int k = 1; k <= 7; ++k) {
    if (inside[load_node(k)]) m += moment(load_node(k), 0.0L, d.loads[k - 1]);
  }
  return m;
}

TEST(Analysis, PanelLeaningBackKeepsItsDiagonalAndPostSectionsBalanced) {
  // Node 2k+3 further out than node 2k+1: the diagonal and the post change
  // side relative to the opposite nodes, and their lever arms change sign.
  struct Case { Design design; int k; };
  const Case cases[] = {
      {{{{{5.3f, 0.3f}, {5.6f, 0.6f}, {3.9f, 0.7f}, {3.1f, 0.75f}, {1.8f, 0.8f}, {1.2f, 0.95f}}},
        1.0f, 1.0f, {1000.0f, 800.0f, 600.0f, 400.0f, 200.0f, 100.0f, 50.0f}}, 1},
      {{{{{6.0f, 0.2f}, {5.2f, 0.35f}, {3.6f, 0.5f}, {3.9f, 0.65f}, {1.8f, 0.8f}, {1.2f, 0.95f}}},
        1.5f, 2.0f, {-300.0f, 1000.0f, 500.0f, -700.0f, 1000.0f, 1000.0f, 1000.0f}}, 3},
  };
  for (const Case& c : cases) {
    const int k = c.k;
    const Nodes n = nodes_of(c.design);
    ASSERT_GT(n.x[2 * k + 2], n.x[2 * k]) << "case table: panel " << k << " must lean back";
    const Result res = evaluate(c.design);
    const double scale = double(*std::max_element(res.forces.begin(), res.forces.end(),
                                                   [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    // Diagonal 4k+1: free body of nodes 1 to 2k, moment about node 2k+1.
    bool diagonal_body[NODES + 1] = {};
    for (int i = 1; i <= 2 * k; ++i) diagonal_body[i] = true;
    EXPECT_NEAR(double(free_body_moment(c.design, res, diagonal_body, 2 * k + 1)), 0.0,
                1e-5 * std::fabs(scale) * double(c.design.panel_length))
        << "diagonal of panel " << k;
    // Post 4k-1: free body of nodes 1 to 2k-1 and 2k+1, moment about node 2k+3.
    bool post_body[NODES + 1] = {};
    for (int i = 1; i <= 2 * k - 1; ++i) post_body[i] = true;
    post_body[2 * k + 1] = true;
    EXPECT_NEAR(double(free_body_moment(c.design, res, post_body, 2 * k + 3)), 0.0,
                1e-5 * std::fabs(scale) * double(c.design.panel_length))
        << "post of panel " << k;
  }
}

TEST(Analysis, NodeThreeOnTheChordGivesTheFixedTipForce) {
  const Design flat_tip = with_y(WELL_SHAPED[0].design, 1, 0.0f);  // y of node 3 = 0
  Result res = evaluate(flat_tip);
  EXPECT_EQ(res.forces[0], 1.0e6f);
  // Bar 2 still takes load 1 over the floored distance of node 2 from it:
  // 2e-4 / L2.
  const double L2 = res.lengths[1];
  const double F2 = double(flat_tip.loads[0]) * double(flat_tip.panel_length) * L2 / 2e-4;
  EXPECT_NEAR(res.forces[1], F2, 1e-6 * F2);

  Design unloaded = flat_tip;
  for (float& p : unloaded.loads) p = 0.0f;
  res = evaluate(unloaded);
  EXPECT_EQ(res.forces[0], 1.0e6f);
  EXPECT_EQ(res.forces[1], 0.0f);
}

TEST(Analysis, NodeThreeBelowTheChordKeepsTheTipBalanced) {
  // With node 3 below the chord the lever arm of bar 2 about node 2 is
  // negated; the tip node still balances load 1 in both directions.
  Design below = WELL_SHAPED[1].design;
  below.nodes[0].y = -below.nodes[0].y;
  const Result res = evaluate(below);
  const Nodes n = nodes_of(below);
  const long double ux = (long double)n.x[0] - n.x[2], uy = (long double)n.y[0] - n.y[2];
  const long double len = std::sqrt(ux * ux + uy * uy);
  // Bar 1 along the chord, bar 2 towards node 3, load 1 along y.
  const long double fx = (long double)res.forces[0] + res.forces[1] * ux / len;
  const long double fy = res.forces[1] * uy / len + below.loads[0];
  EXPECT_NEAR(double(fx), 0.0, 1e-5 * std::fabs(double(res.forces[1])));
  EXPECT_NEAR(double(fy), 0.0, 1e-5 * std::fabs(double(res.forces[1])));
  EXPECT_LT(n.y[2], 0.0f);
}

TEST(Analysis, ShapedChordsOfATrussBelowTheChordStayBalanced) {
  // The whole truss mirrored below the straight chord (negative y factors,
  // negative height): each shaped chord's lever arm about node 2k is negated
  // because node 2k+1 is below the chord. Its section (nodes 1 to 2k-1 and
  // 2k+1, cut through the shaped chord and two bars meeting at node 2k)
  // still balances. The straight chords are divided by the floored height
  // here and do not balance, so only these sections are checked.
  Design d = WELL_SHAPED[1].design;
  for (structural::truss::Point& node : d.nodes) node.y = -node.y;
  d.height = -d.height;
  const Result res = evaluate(d);
  for (int k = 1; k <= 6; ++k) {
    bool body[NODES + 1] = {};
    for (int i = 1; i <= 2 * k - 1; ++i) body[i] = true;
    body[2 * k + 1] = true;
    const double scale = std::fabs(double(res.forces[4 * k + 1])) * double(d.panel_length);
    EXPECT_NEAR(double(free_body_moment(d, res, body, 2 * k)), 0.0, 1e-5 * scale)
        << "shaped chord of panel " << k;
  }
}

TEST(Analysis, LowStraightChordLeverArmIsFloored) {
  struct Case {
    Design design;
    int k;  // panel: straight chord 4k, moment about node 2k+3
  };
  const Design& base = WELL_SHAPED[1].design;
  Design thin = base;
  thin.height = 1e-7f;  // node 15 and every design node below 1e-6
  const Case cases[] = {
      {with_y(base, 2, 0.0f), 1},   // design node 2 on the chord line
      {with_y(base, 4, -0.4f), 3},  // design node 4 below the chord
      {with_y(base, 6, 1e-7f), 5},
      {thin, 1},
      {thin, 6},
  };
  for (const Case& c : cases) {
    const Result res = evaluate(c.design);
    // The cut through panel k has loads 1 to k+1 outboard of it.
    const long double expected =
        -section_moment(c.design, c.k + 1, 2 * c.k + 3) / (long double)1e-6f;
    const float F = res.forces[4 * c.k - 1];
    EXPECT_NEAR(F, double(expected), 1e-6 * std::fabs(double(expected))) << "panel " << c.k;
    EXPECT_GT(std::fabs(F), 1e6f) << "panel " << c.k;
  }
}

TEST(Analysis, FlatPanelTriangleGivesLargeFiniteForces) {
  // Nodes 2 (6,0), 3 (5.625,0.5) and 5 (5.25,1) lie on one line with exact
  // sides 0.625, 0.625 and 1.25, so every altitude of panel 1 is floored to
  // 2e-4 over its first side.
  const Design d = {{{{5.625f, 0.25f}, {5.25f, 0.5f}, {4.0f, 0.55f}, {3.0f, 0.6f}, {2.0f, 0.65f}, {1.0f, 0.7f}}},
                    1.0f, 2.0f, {300.0f, 200.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f}};
  const Result res = evaluate(d);
  const Nodes n = nodes_of(d);
  for (int b = 0; b < BARS_COUNT; ++b) EXPECT_TRUE(std::isfinite(res.forces[b])) << "bar " << b + 1;
  ASSERT_EQ(res.lengths[2], 0.625f);
  ASSERT_EQ(res.lengths[4], 1.25f);
  ASSERT_EQ(res.lengths[5], 0.625f);

  // Shaped chord 6: moment about node 2 of loads 1 and 2.
  const long double F6 = section_moment(d, 2, 2) * 0.625L / 2e-4L;
  EXPECT_NEAR(res.forces[5], double(F6), 1e-6 * double(F6));
  // Diagonal 5: moment about node 3 of the loads and of straight chord 4.
  const long double M3 = section_moment(d, 2, 3) + (long double)res.forces[3] * n.y[2];
  const long double F5 = -M3 * 1.25L / 2e-4L;
  EXPECT_NEAR(res.forces[4], double(F5), 1e-6 * std::fabs(double(F5)));
  // Post 3: moment about node 5 of the tip load and of bar 1.
  const long double M5 = section_moment(d, 1, 5) + (long double)res.forces[0] * n.y[4];
  const long double F3 = -M5 * 0.625L / 2e-4L;
  EXPECT_NEAR(res.forces[2], double(F3), 1e-6 * std::fabs(double(F3)));
  EXPECT_GT(std::fabs(res.forces[5]), 1e5f);
}

TEST(Analysis, ZeroLengthBarIsRaisedAndTheChordIsNot) {
  // Design node 1 on node 2: post 3 has length 0 and is raised to 1e-8.
  const Result on_node = evaluate(with_node(WELL_SHAPED[0].design, 1, {6.0f, 0.0f}));
  EXPECT_EQ(on_node.lengths[2], 1e-8f);
  EXPECT_EQ(on_node.min_length, 1e-8f);
  EXPECT_EQ(on_node.forces[0], 1.0e6f);
  for (int b = 0; b < BARS_COUNT; ++b) EXPECT_FALSE(std::isnan(on_node.forces[b])) << "bar " << b + 1;

  // Panel length 0: every straight-chord bar has length 0 and keeps it.
  Design collapsed = WELL_SHAPED[0].design;
  collapsed.panel_length = 0.0f;
  const Result res = evaluate(collapsed);
  for (int b : {1, 4, 8, 12, 16, 20, 24}) EXPECT_EQ(res.lengths[b - 1], 0.0f) << "bar " << b;
  EXPECT_EQ(res.lengths[26], collapsed.height);
  EXPECT_EQ(res.min_length, 0.0f);
  EXPECT_EQ(res.max_length, *std::max_element(res.lengths.begin(), res.lengths.end()));
}

TEST(Analysis, NoLoadGivesNoForceNoRadiusNoWeight) {
  for (const WellShapedCase& c : WELL_SHAPED) {
    Design d = c.design;
    for (float& p : d.loads) p = 0.0f;
    const Result res = evaluate(d);
    for (int b = 0; b < BARS_COUNT; ++b) {
      EXPECT_EQ(res.forces[b], 0.0f) << "bar " << b + 1;
      EXPECT_EQ(res.radii[b], 0.0f) << "bar " << b + 1;
    }
    EXPECT_EQ(res.weight, 0.0f);
  }
}

// ------------------------------------------------------------------ angles

TEST(Analysis, VerticalBarsAreExactlyNinety) {
  // Each design node straight above the chord node its angle is measured from.
  Design d = WELL_SHAPED[2].design;  // PL = 0.8: the products are rounded
  for (int j = 1; j <= 6; ++j) d.nodes[j - 1].x = float(8 - j);
  const Result res = evaluate(d);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(res.angles[j], 90.0f) << "angle " << j + 1;
}

TEST(Analysis, BarLeaningTowardsTheTipIsAboveNinety) {
  Design d = WELL_SHAPED[0].design;
  for (int j = 1; j <= 6; ++j) d.nodes[j - 1].x = float(8 - j) + 0.25f * float(j);
  const Result res = evaluate(d);
  const Nodes n = nodes_of(d);
  for (int j = 1; j <= 6; ++j) {
    const long double expected = reference_angle(n, ANGLE_CHORD_NODE[j - 1], 2 * j + 1);
    EXPECT_NEAR(res.angles[j - 1], double(expected), 2.5e-7 * double(expected)) << "angle " << j;
    EXPECT_GT(res.angles[j - 1], 90.0f) << "angle " << j;
    EXPECT_LT(res.angles[j - 1], 180.0f) << "angle " << j;
  }
}

TEST(Analysis, BarsPointingBelowTheChordAreFoldedIntoTheHalfTurn) {
  // Node below the chord on the wall side: the arctangent is negative and
  // 180 is added, even for a fraction of a degree; a node on the chord line
  // gives 0 (negative zero when it lies on the tip side of its chord node).
  Design d = WELL_SHAPED[0].design;
  d.nodes[0] = {6.0f, -0.01f};  // angle 1: just below the chord
  d.nodes[1] = {5.5f, -0.3f};   // angle 2: well below
  d.nodes[2] = {4.0f, 0.0f};    // angle 3: on the chord, wall side
  d.nodes[3] = {4.5f, 0.0f};    // angle 4: on the chord, tip side
  const Result res = evaluate(d);
  const Nodes n = nodes_of(d);
  for (int j = 1; j <= 2; ++j) {
    const long double expected = reference_angle(n, ANGLE_CHORD_NODE[j - 1], 2 * j + 1);
    EXPECT_NEAR(res.angles[j - 1], double(expected), 2.5e-7 * double(expected)) << "angle " << j;
    EXPECT_GT(res.angles[j - 1], 90.0f) << "angle " << j;
  }
  EXPECT_GT(res.angles[0], 179.0f);
  EXPECT_EQ(res.angles[2], 0.0f);
  EXPECT_FALSE(std::signbit(res.angles[2]));
  EXPECT_EQ(res.angles[3], 0.0f);
  EXPECT_TRUE(std::signbit(res.angles[3]));
}

}  // namespace
