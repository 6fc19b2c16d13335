// Soundness in the truss results and the two models as optimisation
// problems: the conditions against the force balance they promise, the
// counterexamples, and the problems' values against the models'.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <stdexcept>
#include <structural/beam_problem.hpp>
#include <structural/truss_problem.hpp>
#include <vector>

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
  const tp::Settings settings;
  for (unsigned threads : {1u, 2u, 0u}) {
    std::vector<bp::Values> vb(N);
    std::vector<tp::Values> vt(N);
    bp::evaluate(xb, vb, threads);
    tp::evaluate(settings, xt, vt, threads);
    for (std::size_t i = 0; i < N; ++i) {
      const bp::Values b = bp::evaluate(std::span(xb).subspan(i * bp::VARIABLES).first<bp::VARIABLES>());
      const tp::Values t = tp::evaluate(settings, std::span(xt).subspan(i * tp::VARIABLES).first<tp::VARIABLES>());
      ASSERT_EQ(std::bit_cast<std::uint64_t>(vb[i].objective), std::bit_cast<std::uint64_t>(b.objective));
      ASSERT_EQ(vb[i].constraints, b.constraints);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(vt[i].objective), std::bit_cast<std::uint64_t>(t.objective));
      ASSERT_EQ(vt[i].constraints, t.constraints);
      ASSERT_EQ(vt[i].sound, t.sound);
      ASSERT_EQ(vt[i].guards, t.guards);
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

}  // namespace
