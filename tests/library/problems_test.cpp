// Soundness in the truss results and the two models as optimisation
// problems: the conditions against the force balance they promise, the
// counterexamples, and the problems' values against the models'.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <structural/beam_problem.hpp>
#include <structural/truss_problem.hpp>
#include <vector>

#if defined(__SSE2_MATH__) || defined(__SSE_MATH__)
#include <xmmintrin.h>
#endif

#include "library/lanes_target.hpp"

namespace {

namespace beam = structural::beam;
namespace truss = structural::truss;
namespace bp = structural::beam::problem;
namespace tp = structural::truss::problem;

truss::Design example() {
  truss::Design d;
  d.nodes = {{{6.5f, 0.30f}, {5.5f, 0.42f}, {4.5f, 0.54f}, {3.5f, 0.66f}, {2.5f, 0.78f}, {1.5f, 0.90f}}};
  d.loads.fill(-5000.0f);
  return d;
}

// A design with its factors drawn from the problem's box.
truss::Design in_box(std::mt19937& random) {
  truss::Design d = example();
  for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) {
    d.nodes[k].x = std::uniform_real_distribution<float>(float(tp::LOWER[2 * k]), float(tp::UPPER[2 * k]))(random);
    d.nodes[k].y =
        std::uniform_real_distribution<float>(float(tp::LOWER[2 * k + 1]), float(tp::UPPER[2 * k + 1]))(random);
  }
  return d;
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(Soundness, TheExampleIsSoundAndItsForcesBalance) {
  const truss::Result r = truss::evaluate(example());
  EXPECT_TRUE(r.sound);
  EXPECT_LT(r.equilibrium_residual, 1e-6f);
}

struct Unsound {
  const char* name;
  int node;  // design node 1..6 moved
  float x, y;
  std::uint32_t guards;  // the guards that act (0: none)
};

// Each breaks one condition; the first with no guard at all, as the issue's
// counterexample: design node 3 at x = 3.4 beside node 4 at 3.6.
const Unsound UNSOUND[] = {
    {"x order: node 3 inboard of node 4", 3, 3.4f, 0.54f, 0},
    {"below the chord", 4, 3.5f, -0.2f, truss::lever_floor},
    {"shaped chord below its chord node", 2, 6.5f, 0.05f, 0},
    {"on the chord: a flat tip", 1, 6.5f, 0.0f, truss::tip_on_chord | truss::area_floor},
};

TEST(Soundness, EachBrokenConditionIsUnsound) {
  for (const Unsound& c : UNSOUND) {
    truss::Design d = example();
    if (c.node == 3) d.nodes[3].x = 3.6f;
    if (c.node == 2) d.nodes[0] = {6.9f, 0.9f};  // the line from node 3 to 5 falls below node 2
    d.nodes[c.node - 1] = {c.x, c.y};
    const truss::Result r = truss::evaluate(d);
    EXPECT_FALSE(r.sound) << c.name;
    EXPECT_EQ(r.guards & c.guards, c.guards) << c.name;
    if (c.guards == 0) {
      EXPECT_GT(r.equilibrium_residual, 1e-3f) << c.name;
    }
  }
  truss::Design d = example();
  d.nodes[2].x = 3.4f;
  d.nodes[3].x = 3.6f;
  const truss::Result r = truss::evaluate(d);
  EXPECT_EQ(r.guards, 0u);
  EXPECT_NEAR(r.weight, 70.229f, 1e-3f);
  EXPECT_GT(r.equilibrium_residual, 0.4f);
}

TEST(Soundness, SoundDesignsBalanceAndMostOthersDoNot) {
  std::mt19937 random(19);
  int sound = 0, unsound_balanced = 0, unsound = 0;
  for (int i = 0; i < 20000; ++i) {
    truss::Design d = in_box(random);
    // Half of them with the x factors drawn over the whole span, so that
    // many break the x order.
    if (i % 2) {
      for (auto& n : d.nodes) n.x = std::uniform_real_distribution<float>(0.5f, 7.5f)(random);
    }
    const truss::Result r = truss::evaluate(d);
    if (r.sound) {
      ++sound;
      // The model's own rounding, well inside the bound of soundness:
      // Heron's altitudes of thin triangles keep fewer digits.
      ASSERT_LT(r.equilibrium_residual, 4e-4f) << i;
    } else {
      ++unsound;
      unsound_balanced += r.equilibrium_residual < 1e-4f;
    }
  }
  EXPECT_GT(sound, 9000);
  EXPECT_GT(unsound, 5000);
  EXPECT_LT(unsound_balanced, unsound / 100);
}

// What a sound result promises beyond the shape conditions: no
// value-replacing guard, a finite weight and forces balanced to
// SOUND_RESIDUAL.
constexpr std::uint32_t REPLACING = truss::tip_on_chord | truss::lever_floor | truss::area_floor | truss::length_floor;

void expect_sound_promises(const truss::Result& r, int i) {
  if (r.sound) {
    ASSERT_LE(r.equilibrium_residual, truss::SOUND_RESIDUAL) << i;
    ASSERT_EQ(r.guards & REPLACING, 0u) << i;
    ASSERT_TRUE(std::isfinite(r.weight)) << i;
  }
}

// Design node 1 moved towards the chord: the single-precision forces of the
// thin tip triangle lose their balance, and sound must say so. Its y factor
// from 1e-5 to 1e-2, log-uniform, first with the example's loads and shape
// and then with random loads, panel lengths and heights.
TEST(Soundness, NearTheChordOnlyBalancedForcesAreSound) {
  std::mt19937 random(25);
  std::uniform_real_distribution<float> exponent(-5.0f, -2.0f), magnitude(2.0f, 5.0f), scale(-0.7f, 0.7f);
  int sound = 0, balanced = 0, unbalanced = 0;
  for (int i = 0; i < 20000; ++i) {
    truss::Design d = example();
    d.nodes[0].y = std::pow(10.0f, exponent(random));
    if (i % 2) {
      for (float& load : d.loads) load = (random() % 2 ? 1.0f : -1.0f) * std::pow(10.0f, magnitude(random));
      d.panel_length = std::pow(10.0f, scale(random));
      d.height = std::pow(10.0f, scale(random));
    }
    const truss::Result r = truss::evaluate(d);
    expect_sound_promises(r, i);
    if (::testing::Test::HasFatalFailure()) return;
    sound += r.sound;
    // The shape conditions hold for every y above 0 here: with no guard
    // replacing a value, the residual alone decides.
    if ((r.guards & REPLACING) != 0) continue;
    if (r.equilibrium_residual > truss::SOUND_RESIDUAL) ++unbalanced;
    if (r.equilibrium_residual <= truss::SOUND_RESIDUAL) {
      ++balanced;
      ASSERT_TRUE(r.sound) << i;
    }
  }
  // The sweep reaches both sides of the bound.
  EXPECT_GT(balanced, 2000);
  EXPECT_GT(unbalanced, 5000);
  EXPECT_EQ(sound, balanced);
}

// The measured points: at 1e-2 the forces balance to 1.3e-4 and the design
// is sound; at 3e-3 (3.3e-3) and 1e-3 (2.3e-2) they do not.
TEST(Soundness, TheTipTriangleAtThreeHeights) {
  const struct {
    float y;
    bool sound;
  } cases[] = {{1e-2f, true}, {3e-3f, false}, {1e-3f, false}, {3e-4f, false}};
  for (const auto& c : cases) {
    truss::Design d = example();
    d.nodes[0].y = c.y;
    const truss::Result r = truss::evaluate(d);
    EXPECT_EQ(r.guards, 0u) << c.y;
    EXPECT_EQ(r.sound, c.sound) << c.y << ": residual " << r.equilibrium_residual;
  }
}

// Box designs under random loads (either sign, 1e2 to 1e5 N) and panel
// lengths and heights from 0.2 to 5 m: some thin triangles lose the balance
// there too, and no sound result is among them.
TEST(Soundness, RandomLoadsAndShapesGiveNoUnbalancedSoundResult) {
  std::mt19937 random(26);
  std::uniform_real_distribution<float> magnitude(2.0f, 5.0f), scale(-0.7f, 0.7f);
  int unbalanced = 0;
  for (int i = 0; i < 40000; ++i) {
    truss::Design d = in_box(random);
    for (float& load : d.loads) load = (random() % 2 ? 1.0f : -1.0f) * std::pow(10.0f, magnitude(random));
    d.panel_length = std::pow(10.0f, scale(random));
    d.height = std::pow(10.0f, scale(random));
    const truss::Result r = truss::evaluate(d);
    expect_sound_promises(r, i);
    if (::testing::Test::HasFatalFailure()) return;
    unbalanced += r.equilibrium_residual > truss::SOUND_RESIDUAL;
  }
  EXPECT_GT(unbalanced, 0);
}

TEST(Soundness, DegenerateForcesGiveTheirValues) {
  truss::Design d = example();
  d.loads.fill(0.0f);
  truss::Result r = truss::evaluate(d);
  EXPECT_EQ(r.equilibrium_residual, 0.0f);
  EXPECT_TRUE(r.sound);
  d.loads[3] = NAN;
  r = truss::evaluate(d);
  EXPECT_TRUE(std::isnan(r.equilibrium_residual));
  EXPECT_FALSE(r.sound);
}

TEST(Soundness, AnUnsettledTubeReplacesNothing) {
  truss::Design d = example();
  d.nodes = {{{6.34570147f, 0.018918f}, {5.67538906f, 0.99344039f}, {3.69018179f, 0.35197861f},
              {3.08563229f, 0.93770975f}, {2.05337645f, 0.42248453f}, {0.64025347f, 0.37271371f}}};
  const truss::Result r = truss::evaluate(d);
  EXPECT_EQ(r.guards, std::uint32_t{truss::tube_unsettled});
  EXPECT_TRUE(r.sound);
  EXPECT_LT(r.equilibrium_residual, 1e-5f);
}

TEST(Soundness, TheBatchGivesTheSingleFormsBits) {
  std::mt19937 random(7);
  std::vector<truss::Design> designs;
  for (int i = 0; i < 500; ++i) designs.push_back(in_box(random));
  designs[3].nodes[2].x = 3.4f;
  for (unsigned threads : {1u, 3u, 0u}) {
    std::vector<truss::Result> results(designs.size());
    truss::evaluate(designs, results, threads);
    for (std::size_t i = 0; i < designs.size(); ++i) {
      const truss::Result one = truss::evaluate(designs[i]);
      ASSERT_EQ(bits(results[i].equilibrium_residual), bits(one.equilibrium_residual)) << i;
      ASSERT_EQ(results[i].sound, one.sound) << i;
    }
  }
}

TEST(BeamProblem, ValuesAreTheModelsOverTheirScales) {
  const bp::Values v = bp::evaluate(bp::START);
  EXPECT_EQ(v.objective, 75000.0);
  beam::Design d{{60, 55, 50, 45, 40}, {3, 3, 3, 3, 3}};
  const beam::Result r = beam::evaluate(d);
  for (int k = 0; k < beam::CONSTRAINTS; ++k) {
    EXPECT_EQ(v.constraints[k], double(r.constraints[k]) / bp::CONSTRAINT_SCALES[k]) << k;
    EXPECT_LE(v.constraints[k], 0.0) << bp::CONSTRAINT_NAMES[k];
  }
  // Scaled, the length-unit constraints read as fractions of their bounds.
  EXPECT_EQ(v.constraints[16], 1.0 - 60.0 / 5.0);
  for (int i = 0; i < bp::VARIABLES; ++i) {
    EXPECT_LT(bp::LOWER[i], bp::START[i]);
    EXPECT_LT(bp::START[i], bp::UPPER[i]);
  }
}

TEST(Problems, BatchesGiveTheSingleFormsBitsAndCheckTheirSizes) {
  std::mt19937 random(3);
  constexpr std::size_t N = 300;
  std::vector<double> xb(N * bp::VARIABLES), xt(N * tp::VARIABLES);
  for (std::size_t i = 0; i < xb.size(); ++i) {
    const int v = static_cast<int>(i % bp::VARIABLES);
    xb[i] = std::uniform_real_distribution<double>(bp::LOWER[v], bp::UPPER[v])(random);
  }
  for (std::size_t i = 0; i < xt.size(); ++i) {
    const int v = static_cast<int>(i % tp::VARIABLES);
    xt[i] = std::uniform_real_distribution<double>(tp::LOWER[v], tp::UPPER[v])(random);
  }
  // Every fifth vector has a variable off the box (the models run in lanes,
  // and a design with a NaN leaves them): NaN, infinite, beyond single
  // precision, subnormal, zero or negative.
  const double wild[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 1e39, 1e-45, 0.0, -0.0, -1.0, 1e6};
  for (std::size_t i = 0; i < N; i += 5) {
    xb[i * bp::VARIABLES + random() % bp::VARIABLES] = wild[random() % std::size(wild)];
    xt[i * tp::VARIABLES + random() % tp::VARIABLES] = wild[random() % std::size(wild)];
  }
  const auto bits = [](const auto& values) {
    std::vector<std::uint64_t> b;
    for (const double v : values) b.push_back(std::bit_cast<std::uint64_t>(v));
    return b;
  };
  const tp::Settings settings;
  for (unsigned threads : {1u, 2u, 0u}) {
    std::vector<bp::Values> vb(N);
    std::vector<tp::Values> vt(N);
    bp::evaluate(xb, vb, threads);
    tp::evaluate(settings, xt, vt, threads);
    for (std::size_t i = 0; i < N; ++i) {
      const bp::Values b = bp::evaluate(std::span(xb).subspan(i * bp::VARIABLES).first<bp::VARIABLES>());
      const tp::Values t = tp::evaluate(settings, std::span(xt).subspan(i * tp::VARIABLES).first<tp::VARIABLES>());
      ASSERT_EQ(std::bit_cast<std::uint64_t>(vb[i].objective), std::bit_cast<std::uint64_t>(b.objective)) << i;
      ASSERT_EQ(bits(vb[i].constraints), bits(b.constraints)) << i;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(vt[i].objective), std::bit_cast<std::uint64_t>(t.objective)) << i;
      ASSERT_EQ(bits(vt[i].constraints), bits(t.constraints)) << i;
      ASSERT_EQ(vt[i].sound, t.sound) << i;
      ASSERT_EQ(vt[i].guards, t.guards) << i;
    }
  }
  std::vector<bp::Values> short_of_one(N + 1);
  EXPECT_THROW(bp::evaluate(xb, short_of_one), std::invalid_argument);
  std::vector<tp::Values> short_of_two(N - 1);
  EXPECT_THROW(tp::evaluate(settings, xt, short_of_two), std::invalid_argument);
}

TEST(TrussProblem, TheStartMeetsEveryConstraintAndTheMarginsKeepDesignsSound) {
  const tp::Settings settings;
  const tp::Values start = tp::evaluate(settings, tp::START);
  EXPECT_FLOAT_EQ(float(start.objective), 62.02232f);
  EXPECT_TRUE(start.sound);
  for (int c = 0; c < tp::CONSTRAINTS; ++c) EXPECT_LT(start.constraints[c], 0.0) << tp::CONSTRAINT_NAMES[c];
  EXPECT_EQ(start.constraints[1], -1.0);  // no longest-bar bound

  // Over the whole span of x, every vector that meets the constraints is
  // sound (no guard acts with these margins), and every shape condition the
  // margins stand for is broken by some of the others.
  std::mt19937 random(11);
  int met = 0;
  std::array<int, tp::CONSTRAINTS> broken{};
  for (int i = 0; i < 20000; ++i) {
    std::array<double, tp::VARIABLES> x;
    for (int v = 0; v < tp::VARIABLES; ++v) {
      x[v] = v % 2 ? std::uniform_real_distribution<double>(-0.1, 1.0)(random)
                   : std::uniform_real_distribution<double>(-0.2, 7.2)(random);
    }
    const tp::Values values = tp::evaluate(settings, x);
    bool all = true;
    for (int c = 0; c < tp::CONSTRAINTS; ++c) {
      all = all && values.constraints[c] <= 0;
      broken[c] += values.constraints[c] > 0;
    }
    met += all;
    if (all) {
      ASSERT_TRUE(values.sound) << i;
    }
  }
  EXPECT_GT(met, 0);
  for (int c = 2; c < tp::CONSTRAINTS; ++c) EXPECT_GT(broken[c], 0) << tp::CONSTRAINT_NAMES[c];
}

TEST(TrussProblem, BoundsAndMarginsMoveTheirConstraints) {
  tp::Settings settings;
  settings.min_length = 0.6;
  settings.max_length = 1.5;
  settings.height_margin = 0.5;
  const truss::Result r = truss::evaluate(example());
  const auto g = tp::constraints(settings, r);
  EXPECT_DOUBLE_EQ(g[0], 1.0 - double(r.min_length) / 0.6);
  EXPECT_GT(g[0], 0.0);  // 0.583 m is shorter than 0.6 m
  EXPECT_GT(g[1], 0.0);  // 1.503 m is longer than 1.5 m
  EXPECT_NEAR(g[2], 0.5 - 0.30, 1e-7);
  EXPECT_LT(g[7], 0.0);  // design node 6 at 0.9
}

// Jacobians against central differences of the double-precision values
// they belong to, with the worst relative error of each kind of row.

// Vectors drawn from a box.
template <std::size_t N>
std::vector<std::array<double, N>> drawn(const std::array<double, N>& lower, const std::array<double, N>& upper,
                                         int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::array<double, N>> vectors(count);
  for (auto& x : vectors) {
    for (std::size_t j = 0; j < N; ++j) x[j] = std::uniform_real_distribution<double>(lower[j], upper[j])(random);
  }
  return vectors;
}

struct RowKind {
  const char* name;
  int first, end;  // rows first .. end - 1; -1 .. 0 for the objective
};

// For every vector and row kind, the largest |exact - central| over
// max(|central|, floor), printed, and checked against `tolerance`. The
// central differences use a step of 1e-6 of the variable (at least 1e-6).
template <int V, int C, class Derivatives, class Problem>
void compare_with_central_differences(const char* model, const std::vector<std::array<double, V>>& vectors,
                                      const std::vector<RowKind>& kinds, double floor, double tolerance,
                                      Problem derivatives) {
  std::vector<double> worst(kinds.size(), 0.0);
  for (const auto& x : vectors) {
    const Derivatives exact = derivatives(x);
    for (int j = 0; j < V; ++j) {
      const double step = 1e-6 * std::max(std::fabs(x[j]), 1.0);
      std::array<double, V> plus = x, minus = x;
      plus[j] += step;
      minus[j] -= step;
      const Derivatives up = derivatives(plus), down = derivatives(minus);
      const double width = plus[j] - minus[j];
      for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        for (int i = kinds[kind].first; i < kinds[kind].end; ++i) {
          const double central = i < 0 ? (up.objective - down.objective) / width
                                       : (up.constraints[i] - down.constraints[i]) / width;
          const double partial = i < 0 ? exact.d_objective[j] : exact.d_constraints[i][j];
          const double error = std::fabs(partial - central) / std::max(std::fabs(central), floor);
          worst[kind] = std::max(worst[kind], error);
        }
      }
    }
  }
  for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
    std::printf("%s %-14s worst relative error %.2e\n", model, kinds[kind].name, worst[kind]);
    EXPECT_LT(worst[kind], tolerance) << model << " " << kinds[kind].name;
  }
}

TEST(ProblemDerivatives, BeamJacobianIsTheCentralDifferencesOfItsValues) {
  compare_with_central_differences<bp::VARIABLES, beam::CONSTRAINTS, bp::Derivatives>(
      "beam", drawn(bp::LOWER, bp::UPPER, 200, 21),
      {{"volume", -1, 0}, {"stress", 0, 5}, {"deflection", 5, 6}, {"proportion", 6, 11}, {"width", 11, 16},
       {"height", 16, 21}},
      1.0, 1e-6, [](const std::array<double, bp::VARIABLES>& x) { return bp::derivatives(x); });
}

TEST(ProblemDerivatives, TrussJacobianIsTheCentralDifferencesOfItsValues) {
  tp::Settings settings;
  settings.max_length = 1.6;  // a bound that acts, so that its row has partials
  compare_with_central_differences<tp::VARIABLES, tp::CONSTRAINTS, tp::Derivatives>(
      "truss", drawn(tp::LOWER, tp::UPPER, 200, 22),
      {{"weight", -1, 0}, {"shortest bar", 0, 1}, {"longest bar", 1, 2}, {"above chord", 2, 8}, {"x step", 8, 14},
       {"clearance", 14, 20}, {"shape", 20, 27}},
      1.0, 1e-5, [&](const std::array<double, tp::VARIABLES>& x) { return tp::derivatives(settings, x); });
}

// The double-precision values are the single-precision ones but for their
// rounding, and the beam's the model's own over the scales.
TEST(ProblemDerivatives, ValuesAreTheDoubleModels) {
  for (const auto& x : drawn(bp::LOWER, bp::UPPER, 100, 23)) {
    const bp::Derivatives d = bp::derivatives(x);
    const bp::Values v = bp::evaluate(x);
    beam::DesignD design;
    for (int k = 0; k < beam::SEGMENTS; ++k) design.heights[k] = x[k], design.widths[k] = x[5 + k];
    const beam::Derivatives model = beam::derivatives(design);
    ASSERT_EQ(d.objective, model.volume);
    ASSERT_EQ(d.d_objective, model.d_volume);
    for (int k = 0; k < beam::CONSTRAINTS; ++k) {
      ASSERT_EQ(d.constraints[k], model.constraints[k] / bp::CONSTRAINT_SCALES[k]) << k;
      ASSERT_NEAR(d.constraints[k], v.constraints[k], 1e-5 * std::max(1.0, std::fabs(v.constraints[k]))) << k;
      for (int j = 0; j < bp::VARIABLES; ++j) {
        ASSERT_DOUBLE_EQ(d.d_constraints[k][j], model.d_constraints[k][j] / bp::CONSTRAINT_SCALES[k]) << k;
      }
    }
  }
  const tp::Settings settings;
  for (const auto& x : drawn(tp::LOWER, tp::UPPER, 100, 24)) {
    const tp::Derivatives d = tp::derivatives(settings, x);
    const tp::Values v = tp::evaluate(settings, x);
    truss::DesignD design = truss::Design{};
    for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) design.nodes[k] = {x[2 * k], x[2 * k + 1]};
    design.loads.fill(-5000.0);
    const truss::Derivatives model = truss::derivatives(design);
    ASSERT_EQ(d.objective, model.weight);
    ASSERT_EQ(d.constraints[0], 1.0 - model.min_length / settings.min_length);
    for (int j = 0; j < tp::VARIABLES; ++j) ASSERT_EQ(d.d_objective[j], model.d_weight[j]) << j;
    ASSERT_EQ(d.guards, model.guards);
    ASSERT_NEAR(d.objective, v.objective, 1e-4 * v.objective);
    for (int c = 0; c < tp::CONSTRAINTS; ++c) ASSERT_NEAR(d.constraints[c], v.constraints[c], 1e-4) << c;
  }
}

// Every partial outside the pattern is zero, and every entry of the pattern
// is non-zero somewhere.
template <int V, int C, class Derivatives, class Problem>
void check_pattern(const std::array<bool, V>& objective, const std::array<std::array<bool, V>, C>& constraints,
                   const std::vector<std::array<double, V>>& vectors, Problem derivatives) {
  std::array<bool, V> objective_seen{};
  std::array<std::array<bool, V>, C> constraints_seen{};
  for (const auto& x : vectors) {
    const Derivatives d = derivatives(x);
    for (int j = 0; j < V; ++j) {
      ASSERT_TRUE(objective[j] || d.d_objective[j] == 0.0) << j;
      objective_seen[j] = objective_seen[j] || d.d_objective[j] != 0.0;
      for (int i = 0; i < C; ++i) {
        ASSERT_TRUE(constraints[i][j] || d.d_constraints[i][j] == 0.0) << i << " " << j;
        constraints_seen[i][j] = constraints_seen[i][j] || d.d_constraints[i][j] != 0.0;
      }
    }
  }
  EXPECT_EQ(objective_seen, objective);
  EXPECT_EQ(constraints_seen, constraints);
}

TEST(ProblemDerivatives, SparsityPatternsHoldEveryNonZeroPartial) {
  check_pattern<bp::VARIABLES, beam::CONSTRAINTS, bp::Derivatives>(
      bp::OBJECTIVE_PATTERN, bp::CONSTRAINT_PATTERN, drawn(bp::LOWER, bp::UPPER, 50, 25),
      [](const std::array<double, bp::VARIABLES>& x) { return bp::derivatives(x); });
  tp::Settings settings;
  settings.max_length = 1.6;
  // Beyond the box too, so that the shortest and longest bar move about.
  std::array<double, tp::VARIABLES> lower = tp::LOWER, upper = tp::UPPER;
  for (int k = 0; k < tp::VARIABLES; ++k) lower[k] -= 0.5, upper[k] += 0.5;
  check_pattern<tp::VARIABLES, tp::CONSTRAINTS, tp::Derivatives>(
      tp::OBJECTIVE_PATTERN, tp::CONSTRAINT_PATTERN, drawn(lower, upper, 2000, 26),
      [&](const std::array<double, tp::VARIABLES>& x) { return tp::derivatives(settings, x); });
}

TEST(ProblemDerivatives, BatchesGiveTheSingleFormsBits) {
  constexpr std::size_t N = 200;
  std::vector<double> xb, xt;
  for (const auto& x : drawn(bp::LOWER, bp::UPPER, N, 27)) xb.insert(xb.end(), x.begin(), x.end());
  for (const auto& x : drawn(tp::LOWER, tp::UPPER, N, 28)) xt.insert(xt.end(), x.begin(), x.end());
  const tp::Settings settings;
  const auto same = [](const auto& a, const auto& b) {
    return std::bit_cast<std::array<std::uint64_t, sizeof(a) / 8>>(a) ==
           std::bit_cast<std::array<std::uint64_t, sizeof(b) / 8>>(b);
  };
  for (unsigned threads : {1u, 3u, 0u}) {
    std::vector<bp::Derivatives> db(N);
    std::vector<tp::Derivatives> dt(N);
    bp::derivatives(xb, db, threads);
    tp::derivatives(settings, xt, dt, threads);
    for (std::size_t i = 0; i < N; ++i) {
      const bp::Derivatives b = bp::derivatives(std::span(xb).subspan(i * bp::VARIABLES).first<bp::VARIABLES>());
      const tp::Derivatives t =
          tp::derivatives(settings, std::span(xt).subspan(i * tp::VARIABLES).first<tp::VARIABLES>());
      ASSERT_TRUE(same(db[i].d_constraints, b.d_constraints) && same(db[i].constraints, b.constraints)) << i;
      ASSERT_TRUE(same(dt[i].d_constraints, t.d_constraints) && same(dt[i].constraints, t.constraints)) << i;
      ASSERT_TRUE(same(dt[i].d_objective, t.d_objective) && dt[i].guards == t.guards) << i;
    }
  }
  std::vector<bp::Derivatives> short_of_one(N + 1);
  EXPECT_THROW(bp::derivatives(xb, short_of_one), std::invalid_argument);
  std::vector<tp::Derivatives> short_of_two(N - 1);
  EXPECT_THROW(tp::derivatives(settings, xt, short_of_two), std::invalid_argument);
}

// The truss problem's derivatives are compiled once per target of the
// batches' lanes, their twelve partials in pairs of doubles in the baseline
// and in fours with AVX2: every copy this CPU runs gives the baseline's
// values and Jacobian, zeros' signs included, a NaN matching any NaN (which
// NaN is not part of a result), at vectors in the box and at vectors with
// zeros, infinities, NaNs and extreme magnitudes among their values.
TEST(ProblemDerivatives, TrussJacobianOfEveryTargetIsTheBaselines) {
  constexpr std::size_t N = 400;
  std::vector<double> xt;
  for (const auto& x : drawn(tp::LOWER, tp::UPPER, N, 41)) xt.insert(xt.end(), x.begin(), x.end());
  const double wild[] = {0.0, -0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), 1e300, -3.4e38, 1e-300};
  std::mt19937 random(43);
  for (std::size_t i = N / 2; i < N; ++i)
    for (int j = 0; j < tp::VARIABLES; ++j)
      if (random() % 4 == 0) xt[i * tp::VARIABLES + std::size_t(j)] = wild[random() % std::size(wild)];
  const tp::Settings settings;
  const auto same = [](const tp::Derivatives& a, const tp::Derivatives& b) {
    auto one = [](double x, double y) {
      return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y) || (std::isnan(x) && std::isnan(y));
    };
    bool all = a.guards == b.guards && one(a.objective, b.objective);
    for (int i = 0; i < tp::CONSTRAINTS; ++i) {
      all = all && one(a.constraints[i], b.constraints[i]);
      for (int j = 0; j < tp::VARIABLES; ++j) all = all && one(a.d_constraints[i][j], b.d_constraints[i][j]);
    }
    for (int j = 0; j < tp::VARIABLES; ++j) all = all && one(a.d_objective[j], b.d_objective[j]);
    return all;
  };
  const auto vector = [&](std::size_t i) { return std::span(xt).subspan(i * tp::VARIABLES).first<tp::VARIABLES>(); };
  const structural::detail::LanesTarget chosen = structural::detail::lanes_target();
  ASSERT_TRUE(structural::detail::force_lanes_target(structural::detail::LanesTarget::baseline));
  std::vector<tp::Derivatives> baseline(N);
  for (std::size_t i = 0; i < N; ++i) baseline[i] = tp::derivatives(settings, vector(i));
  if (structural::detail::force_lanes_target(structural::detail::LanesTarget::avx2)) {
    std::vector<tp::Derivatives> batch(N);
    tp::derivatives(settings, xt, batch, 0);
    for (std::size_t i = 0; i < N; ++i) {
      ASSERT_TRUE(same(tp::derivatives(settings, vector(i)), baseline[i])) << "vector " << i;
      ASSERT_TRUE(same(batch[i], baseline[i])) << "vector " << i << " in a batch";
    }
  }
  structural::detail::force_lanes_target(chosen);
}

// A caller that switched its floating-point environment (another rounding
// mode; a program linked with -ffast-math flushes subnormals) gets the same
// bits from a problem's single forms as from its batches, which evaluate in
// the library's standard environment: the rounding of the variables to
// single precision and the scaling of the values happen inside it too.
TEST(ProblemEnvironment, CallersModesDoNotChangeTheSingleForms) {
  constexpr std::size_t N = 50;
  std::vector<double> xb, xt;
  for (const auto& x : drawn(bp::LOWER, bp::UPPER, N, 29)) xb.insert(xb.end(), x.begin(), x.end());
  for (const auto& x : drawn(tp::LOWER, tp::UPPER, N, 30)) xt.insert(xt.end(), x.begin(), x.end());
  // Variables of the size of a subnormal float, which flushing zeroes.
  for (std::size_t i = 0; i < N; i += 5) xb[i * bp::VARIABLES] = 1e-40 * double(i + 1);
  const tp::Settings settings;
  std::vector<bp::Values> vb(N);
  std::vector<bp::Derivatives> db(N);
  std::vector<tp::Values> vt(N);
  std::vector<tp::Derivatives> dt(N);
  bp::evaluate(xb, vb, 1);
  bp::derivatives(xb, db, 1);
  tp::evaluate(settings, xt, vt, 1);
  tp::derivatives(settings, xt, dt, 1);
  const auto same = [](const auto& a, const auto& b) {
    return std::bit_cast<std::array<std::uint64_t, sizeof(a) / 8>>(a) ==
           std::bit_cast<std::array<std::uint64_t, sizeof(b) / 8>>(b);
  };
  const auto check_all = [&](const char* modes) {
    for (std::size_t i = 0; i < N; ++i) {
      const auto b = std::span<const double>(xb).subspan(i * bp::VARIABLES).first<bp::VARIABLES>();
      const auto t = std::span<const double>(xt).subspan(i * tp::VARIABLES).first<tp::VARIABLES>();
      const bp::Values bv = bp::evaluate(b);
      const bp::Derivatives bd = bp::derivatives(b);
      const tp::Values tv = tp::evaluate(settings, t);
      const tp::Derivatives td = tp::derivatives(settings, t);
      EXPECT_TRUE(bv.objective == vb[i].objective && same(bv.constraints, vb[i].constraints)) << modes << " beam " << i;
      EXPECT_TRUE(same(bd.constraints, db[i].constraints) && same(bd.d_constraints, db[i].d_constraints))
          << modes << " beam " << i;
      EXPECT_TRUE(tv.objective == vt[i].objective && same(tv.constraints, vt[i].constraints)) << modes << " truss " << i;
      EXPECT_TRUE(same(td.constraints, dt[i].constraints) && same(td.d_constraints, dt[i].d_constraints) &&
                  same(td.d_objective, dt[i].d_objective))
          << modes << " truss " << i;
    }
  };
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  check_all("rounding upward");
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  std::fesetround(FE_TONEAREST);
#if defined(__SSE2_MATH__) || defined(__SSE_MATH__)
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040u);  // flush to zero, denormals are zero
  check_all("flushing subnormals");
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
  _mm_setcsr(saved);
#endif
}

// Coincident design nodes: the clearance of a bar without length and the
// quality of a triangle without size are their margins, with no partials.
TEST(TrussProblem, CoincidentNodesGiveDefinedConstraints) {
  const tp::Settings settings;
  std::array<double, tp::VARIABLES> x = tp::START;
  x[2] = x[0], x[3] = x[1];  // design node 2 on design node 1
  const tp::Values v = tp::evaluate(settings, x);
  const tp::Derivatives d = tp::derivatives(settings, x);
  EXPECT_EQ(v.constraints[14], settings.clearance_margin);  // clearance 1: the bar of nodes 3 and 5
  EXPECT_EQ(d.constraints[14], settings.clearance_margin);
  EXPECT_EQ(d.d_constraints[14], (std::array<double, tp::VARIABLES>{}));
  // Design nodes 1 and 2 both on chord node 2: panel 1's triangle (nodes 2,
  // 3 and 5) is one point.
  x[0] = x[2] = 6.0;
  x[1] = x[3] = 0.0;
  const tp::Values w = tp::evaluate(settings, x);
  const tp::Derivatives e = tp::derivatives(settings, x);
  EXPECT_EQ(w.constraints[21], settings.shape_margin);
  EXPECT_EQ(e.constraints[21], settings.shape_margin);
  EXPECT_EQ(e.d_constraints[21], (std::array<double, tp::VARIABLES>{}));
  for (int c = 2; c < tp::CONSTRAINTS; ++c) {
    EXPECT_FALSE(std::isnan(w.constraints[c]) || std::isnan(e.constraints[c])) << tp::CONSTRAINT_NAMES[c];
  }
}

struct BadSettings {
  const char* setting;  // named in the message
  void (*spoil)(tp::Settings&);
};

const BadSettings BAD_SETTINGS[] = {
    {"panel_length", [](tp::Settings& s) { s.panel_length = 0.0f; }},
    {"panel_length", [](tp::Settings& s) { s.panel_length = std::numeric_limits<float>::infinity(); }},
    {"height", [](tp::Settings& s) { s.height = -1.0f; }},
    {"height", [](tp::Settings& s) { s.height = std::numeric_limits<float>::quiet_NaN(); }},
    {"min_length", [](tp::Settings& s) { s.min_length = 0.0; }},
    {"min_length", [](tp::Settings& s) { s.min_length = std::numeric_limits<double>::infinity(); }},
    {"max_length", [](tp::Settings& s) { s.max_length = 0.3; }},
    {"max_length", [](tp::Settings& s) { s.max_length = std::numeric_limits<double>::quiet_NaN(); }},
    {"height_margin", [](tp::Settings& s) { s.height_margin = std::numeric_limits<double>::quiet_NaN(); }},
    {"step_margin", [](tp::Settings& s) { s.step_margin = std::numeric_limits<double>::infinity(); }},
    {"clearance_margin", [](tp::Settings& s) { s.clearance_margin = -std::numeric_limits<double>::infinity(); }},
    {"shape_margin", [](tp::Settings& s) { s.shape_margin = std::numeric_limits<double>::quiet_NaN(); }},
    {"lower", [](tp::Settings& s) { s.lower[3] = 1e39; }},
    {"upper", [](tp::Settings& s) { s.upper[0] = -std::numeric_limits<double>::infinity(); }},
    {"below upper", [](tp::Settings& s) { s.lower[5] = s.upper[5]; }},
    {"upper", [](tp::Settings& s) { s.upper[11] = std::numeric_limits<double>::quiet_NaN(); }},
};

TEST(ProblemSettings, EachEntryPointRefusesWhatCheckNames) {
  EXPECT_EQ(tp::check(tp::Settings{}), "");
  EXPECT_EQ(bp::check(bp::Settings{}), "");
  std::vector<double> x(tp::START.begin(), tp::START.end());
  for (const BadSettings& bad : BAD_SETTINGS) {
    tp::Settings s;
    bad.spoil(s);
    const std::string what(tp::check(s));
    EXPECT_NE(what.find(bad.setting), std::string::npos) << what;
    std::vector<tp::Values> values(1);
    std::vector<tp::Derivatives> derivatives(1);
    try {
      tp::evaluate(s, x, values);
      ADD_FAILURE() << bad.setting;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
    }
    EXPECT_THROW(tp::derivatives(s, x, derivatives), std::invalid_argument) << bad.setting;
    const tp::Values one = tp::evaluate(s, tp::START);
    EXPECT_TRUE(std::isnan(one.objective) && std::isnan(one.constraints[5]) && !one.sound) << bad.setting;
    EXPECT_TRUE(std::isnan(tp::derivatives(s, tp::START).d_constraints[3][3])) << bad.setting;
    EXPECT_TRUE(std::isnan(tp::constraints(s, truss::evaluate(example()))[0])) << bad.setting;
  }
  bp::Settings b;
  b.lower[2] = b.upper[2] = 4.0;
  EXPECT_NE(std::string(bp::check(b)).find("below upper"), std::string::npos);
  b = {};
  b.upper[9] = 1e39;
  EXPECT_NE(std::string(bp::check(b)).find("upper"), std::string::npos);
}

}  // namespace
