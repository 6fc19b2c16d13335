// The models' double-precision instances and their derivatives: values
// against the single-precision evaluation, derivatives against central
// differences of the double model (a sweep of steps, the best kept), the
// beam's closed form against dual numbers carried through the model's own
// template, the batch forms' bits at several thread counts.
#include <gtest/gtest.h>

#include "scalar/dual.hpp"
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <structural/beam.hpp>
#include <structural/truss.hpp>
#include <vector>

#include "beam/beam_formulas.hpp"
#include "library/lanes_target.hpp"
#include "truss/bar_sizing_formulas.hpp"

namespace {

namespace beam = structural::beam;
namespace truss = structural::truss;

constexpr unsigned THREAD_COUNTS[] = {1, 2, 0};

// A figure for the test's record, in scientific notation.
std::string figure(double x) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 2).ptr;
  return std::string(text, end);
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The same bits in an array of doubles (or a struct of them without padding).
template <class T>
bool same_record(const T& a, const T& b) {
  static_assert(sizeof(T) % sizeof(double) == 0);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The largest disagreement of analytic partials with central differences
// of the double model, relative to the partial (or, for a partial near
// zero, to the value's own scale over the variable's). Each partial takes
// the best of a sweep of steps: the truncation error falls and the rounding
// error rises as the step shrinks.
struct Agreement {
  double worst = 0.0;
  int output = -1, variable = -1;
};

// f(x, out) writes the model's outputs at x; jacobian[i][j] is d out_i / d x_j.
template <std::size_t N>
Agreement central_differences(const std::function<void(const std::array<double, N>&, std::vector<double>&)>& f,
                              const std::array<double, N>& x, const std::vector<std::array<double, N>>& jacobian,
                              const std::vector<int>& excluded = {}) {
  Agreement a;
  std::vector<double> at, up, down;
  f(x, at);
  for (std::size_t j = 0; j < N; ++j) {
    std::vector<double> best(at.size(), INFINITY);
    const double scale = std::max(std::abs(x[j]), 1e-3);
    for (double relative = 1e-2; relative >= 1e-8; relative /= 4) {
      const double h = scale * relative;
      std::array<double, N> xu = x, xd = x;
      xu[j] += h;
      xd[j] -= h;
      f(xu, up);
      f(xd, down);
      for (std::size_t i = 0; i < at.size(); ++i) {
        const double fd = (up[i] - down[i]) / ((xu[j] - x[j]) + (x[j] - xd[j]));
        const double exact = jacobian[i][j];
        const double size = std::max(std::abs(exact), 1e-6 * (std::abs(at[i]) + 1.0) / scale);
        best[i] = std::min(best[i], std::abs(fd - exact) / size);
      }
    }
    for (std::size_t i = 0; i < at.size(); ++i) {
      if (std::find(excluded.begin(), excluded.end(), static_cast<int>(i)) != excluded.end()) continue;
      if (!(best[i] <= a.worst)) {
        a.worst = best[i];
        a.output = static_cast<int>(i);
        a.variable = static_cast<int>(j);
      }
    }
  }
  return a;
}

// ------------------------------------------------------------ beam

beam::DesignD random_beam(std::mt19937& rng) {
  std::uniform_real_distribution<double> height(5.0, 80.0), width(1.0, 6.0);
  beam::DesignD d;
  for (int k = 0; k < beam::SEGMENTS; ++k) {
    d.heights[k] = height(rng);
    d.widths[k] = width(rng);
  }
  return d;
}

// Designs at the edges of the usual box and far outside it.
std::vector<beam::DesignD> degenerate_beams() {
  return {
      {{5, 5, 5, 5, 5}, {1, 1, 1, 1, 1}},                           // every lower bound met
      {{20, 40, 60, 80, 100}, {1, 2, 3, 4, 5}},                     // height exactly 20 widths
      {{1e-3, 1e-3, 1e-3, 1e-3, 1e-3}, {1e-4, 1e-4, 1e-4, 1e-4, 1e-4}},  // tiny
      {{1e4, 2e4, 3e4, 4e4, 5e4}, {1e3, 1e3, 1e3, 1e3, 1e3}},        // huge
      {{60, 55, 50, 45, 40}, {3, 3, 3, 3, 3}},                       // the example
  };
}

std::array<double, beam::DESIGN_VALUES> beam_vector(const beam::DesignD& d) {
  std::array<double, beam::DESIGN_VALUES> x;
  for (int k = 0; k < beam::SEGMENTS; ++k) {
    x[k] = d.heights[k];
    x[beam::SEGMENTS + k] = d.widths[k];
  }
  return x;
}

beam::DesignD beam_design(const std::array<double, beam::DESIGN_VALUES>& x) {
  beam::DesignD d;
  for (int k = 0; k < beam::SEGMENTS; ++k) {
    d.heights[k] = x[k];
    d.widths[k] = x[beam::SEGMENTS + k];
  }
  return d;
}

// volume, then the constraints.
void beam_outputs(const std::array<double, beam::DESIGN_VALUES>& x, std::vector<double>& out) {
  const beam::Derivatives r = beam::derivatives(beam_design(x));
  out.assign(1, r.volume);
  out.insert(out.end(), r.constraints.begin(), r.constraints.end());
}

std::vector<std::array<double, beam::DESIGN_VALUES>> beam_jacobian(const beam::Derivatives& r) {
  std::vector<std::array<double, beam::DESIGN_VALUES>> j(1, r.d_volume);
  j.insert(j.end(), r.d_constraints.begin(), r.d_constraints.end());
  return j;
}

TEST(BeamDerivatives, ValuesAreTheSinglePrecisionModelsToItsRounding) {
  std::mt19937 rng(7);
  double worst = 0.0;
  for (int n = 0; n < 2000; ++n) {
    beam::DesignD wide = random_beam(rng);
    beam::Design single;
    for (int k = 0; k < beam::SEGMENTS; ++k) {
      single.heights[k] = static_cast<float>(wide.heights[k]);
      single.widths[k] = static_cast<float>(wide.widths[k]);
    }
    // The float design converts exactly.
    wide = single;
    const beam::Result f = beam::evaluate(single);
    const beam::Derivatives r = beam::derivatives(wide);
    worst = std::max(worst, std::abs(r.volume - f.volume) / std::abs(r.volume));
    for (int i = 0; i < beam::CONSTRAINTS; ++i) {
      // Relative to the terms the constraint is made of (value + 1 for the
      // normalised ones, the larger size for the bounds).
      const double scale = i < 6 ? std::abs(r.constraints[i] + 1.0) : std::abs(r.constraints[i]) + 20.0;
      worst = std::max(worst, std::abs(r.constraints[i] - f.constraints[i]) / scale);
    }
  }
  EXPECT_LT(worst, 1e-6);
  RecordProperty("largest_relative_difference", figure(worst));
}

TEST(BeamDerivatives, AgreeWithCentralDifferences) {
  std::mt19937 rng(11);
  std::vector<beam::DesignD> designs = degenerate_beams();
  for (int n = 0; n < 50; ++n) designs.push_back(random_beam(rng));
  double worst = 0.0;
  for (const beam::DesignD& d : designs) {
    const Agreement a = central_differences<beam::DESIGN_VALUES>(beam_outputs, beam_vector(d),
                                                                 beam_jacobian(beam::derivatives(d)));
    worst = std::max(worst, a.worst);
    EXPECT_LT(a.worst, 1e-7) << "output " << a.output << " by design value " << a.variable << " of the design of height 1 "
                             << d.heights[0];
  }
  RecordProperty("largest_disagreement", figure(worst));
}

// Dual numbers carried through the model's own template give the closed
// form's partials to rounding.
TEST(BeamDerivatives, ClosedFormIsTheDualNumbersOfTheModel) {
  using Dual = Eigen::AutoDiffScalar<Eigen::Matrix<double, beam::DESIGN_VALUES, 1>>;
  std::mt19937 rng(13);
  std::vector<beam::DesignD> designs = degenerate_beams();
  for (int n = 0; n < 200; ++n) designs.push_back(random_beam(rng));
  for (const beam::DesignD& d : designs) {
    Dual h[beam::SEGMENTS], w[beam::SEGMENTS], volume, constraints[beam::CONSTRAINTS];
    for (int k = 0; k < beam::SEGMENTS; ++k) {
      h[k] = Dual(d.heights[k], beam::DESIGN_VALUES, k);
      w[k] = Dual(d.widths[k], beam::DESIGN_VALUES, beam::SEGMENTS + k);
    }
    beam::detail::evaluate_beam<Dual>(h, w, beam::detail::STANDARD_BEAM, volume, constraints);
    const beam::Derivatives r = beam::derivatives(d);
    // The dual numbers' values are the double instance's, bit for bit.
    ASSERT_TRUE(same_bits(volume.value(), r.volume));
    for (int j = 0; j < beam::DESIGN_VALUES; ++j)
      EXPECT_NEAR(volume.derivatives()[j], r.d_volume[j], 1e-14 * std::abs(r.d_volume[j]));
    for (int i = 0; i < beam::CONSTRAINTS; ++i) {
      ASSERT_TRUE(same_bits(constraints[i].value(), r.constraints[i])) << "constraint " << i;
      for (int j = 0; j < beam::DESIGN_VALUES; ++j)
        EXPECT_NEAR(constraints[i].derivatives()[j], r.d_constraints[i][j], 1e-13 * std::abs(r.d_constraints[i][j]))
            << "constraint " << i << " by design value " << j;
    }
  }
}

// ------------------------------------------------------------ truss

// Well-shaped designs near the example: each design node over its own panel,
// above the chord, at most a few panel lengths and heights, loads of either
// sign.
truss::DesignD random_truss(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  truss::DesignD d;
  for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) d.nodes[k] = {6.2 - k + 0.6 * unit(rng), 0.2 + 0.8 * unit(rng)};
  d.panel_length = 0.5 + 2.5 * unit(rng);
  d.height = 0.5 + 2.5 * unit(rng);
  for (double& p : d.loads) p = -1e4 + 2e4 * unit(rng);
  return d;
}

truss::DesignD example_truss() {
  truss::DesignD d;
  d.nodes = {{{6.5, 0.30}, {5.5, 0.42}, {4.5, 0.54}, {3.5, 0.66}, {2.5, 0.78}, {1.5, 0.90}}};
  d.loads.fill(-5000.0);
  return d;
}

constexpr int N = truss::DESIGN_VALUES;
using TrussVector = std::array<double, N>;

TrussVector truss_vector(const truss::DesignD& d) {
  TrussVector x;
  for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) {
    x[2 * k] = d.nodes[k].x;
    x[2 * k + 1] = d.nodes[k].y;
  }
  x[12] = d.panel_length;
  x[13] = d.height;
  for (int m = 0; m < truss::LOADS; ++m) x[14 + m] = d.loads[m];
  return x;
}

truss::DesignD truss_design(const TrussVector& x) {
  truss::DesignD d;
  for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) d.nodes[k] = {x[2 * k], x[2 * k + 1]};
  d.panel_length = x[12];
  d.height = x[13];
  for (int m = 0; m < truss::LOADS; ++m) d.loads[m] = x[14 + m];
  return d;
}

// The outputs in one list: weight 0, angles 1-6, min_length 7, max_length 8,
// forces 9-35, radii 36-62, lengths 63-89.
constexpr int ANGLES = 1, FORCES = 9;

void truss_outputs(const TrussVector& x, std::vector<double>& out) {
  const truss::Derivatives r = truss::derivatives(truss_design(x));
  out.assign({r.weight});
  out.insert(out.end(), r.angles.begin(), r.angles.end());
  out.push_back(r.min_length);
  out.push_back(r.max_length);
  out.insert(out.end(), r.forces.begin(), r.forces.end());
  out.insert(out.end(), r.radii.begin(), r.radii.end());
  out.insert(out.end(), r.lengths.begin(), r.lengths.end());
}

std::vector<TrussVector> truss_jacobian(const truss::Derivatives& r) {
  std::vector<TrussVector> j{r.d_weight};
  j.insert(j.end(), r.d_angles.begin(), r.d_angles.end());
  j.push_back(r.d_min_length);
  j.push_back(r.d_max_length);
  j.insert(j.end(), r.d_forces.begin(), r.d_forces.end());
  j.insert(j.end(), r.d_radii.begin(), r.d_radii.end());
  j.insert(j.end(), r.d_lengths.begin(), r.d_lengths.end());
  return j;
}

truss::Design single(const truss::DesignD& d) {
  truss::Design s;
  for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k)
    s.nodes[k] = {static_cast<float>(d.nodes[k].x), static_cast<float>(d.nodes[k].y)};
  s.panel_length = static_cast<float>(d.panel_length);
  s.height = static_cast<float>(d.height);
  for (int m = 0; m < truss::LOADS; ++m) s.loads[m] = static_cast<float>(d.loads[m]);
  return s;
}

TEST(TrussDerivatives, ValuesAreTheSinglePrecisionModelsToItsRounding) {
  std::mt19937 rng(19);
  double worst_weight = 0.0, worst = 0.0;
  int compared = 0;
  for (int n = 0; n < 2000; ++n) {
    const truss::Design s = single(random_truss(rng));
    const truss::DesignD wide = s;  // converts exactly
    const truss::Result f = truss::evaluate(s);
    const truss::Derivatives r = truss::derivatives(wide);
    ASSERT_EQ(f.guards, 0u);
    if (r.guards != f.guards) continue;
    ++compared;
    worst_weight = std::max(worst_weight, std::abs(r.weight - f.weight) / r.weight);
    auto relative = [](double a, float b) { return std::abs(a - b) / std::max(std::abs(a), 1e-30); };
    // A force is the sum of load moments of either sign: relative to the
    // largest force of the design, whose rounding it carries.
    double largest_force = 0.0;
    for (double F : r.forces) largest_force = std::max(largest_force, std::abs(F));
    for (int b = 0; b < truss::BARS_COUNT; ++b) {
      worst = std::max({worst, std::abs(r.forces[b] - f.forces[b]) / largest_force,
                        relative(r.lengths[b], f.lengths[b]), relative(r.radii[b], f.radii[b])});
    }
    for (int j = 0; j < truss::ANGLES_COUNT; ++j) worst = std::max(worst, relative(r.angles[j], f.angles[j]));
    worst = std::max({worst, relative(r.min_length, f.min_length), relative(r.max_length, f.max_length)});
  }
  EXPECT_GT(compared, 1990);
  // The weight differs most: the float iteration of a tube's inner radius
  // stops at a residual of 1e-12, the double one at the root.
  EXPECT_LT(worst_weight, 5e-4);
  EXPECT_LT(worst, 3e-5);
  RecordProperty("largest_relative_difference_weight", figure(worst_weight));
  RecordProperty("largest_relative_difference_other", figure(worst));
}

TEST(TrussDerivatives, AgreeWithCentralDifferencesOnWellShapedDesigns) {
  std::mt19937 rng(23);
  std::vector<truss::DesignD> designs;
  for (int n = 0; n < 20; ++n) designs.push_back(random_truss(rng));
  double worst = 0.0;
  for (const truss::DesignD& d : designs) {
    const Agreement a = central_differences<N>(truss_outputs, truss_vector(d), truss_jacobian(truss::derivatives(d)));
    worst = std::max(worst, a.worst);
    EXPECT_LT(a.worst, 1e-7) << "output " << a.output << " by design value " << a.variable
                             << " of the design with panel length " << d.panel_length;
  }
  RecordProperty("largest_disagreement", figure(worst));
}

// Degenerate designs: where a guard or a branch of the model holds over the
// steps, the partials are that branch's and agree with the differences; at
// the points the model is not differentiable they are the branch's taken
// there, named by the outputs left out and checked on their own.
TEST(TrussDerivatives, TakeTheBranchOfTheModelOnDegenerateDesigns) {
  struct Case {
    const char* name;
    truss::DesignD design;
    std::vector<int> excluded;  // not differentiable at the design
    truss::Guard guard;         // expected among the guards (or 0)
  };
  std::vector<Case> cases;
  // The example is symmetric: bars 2 and 3 are both the shortest, and the
  // shortest bar is the first of them (checked below), so min_length is left
  // out of the comparison in the cases made from it.
  cases.push_back({"the example", example_truss(), {}, truss::Guard(0)});
  {
    truss::DesignD d = example_truss();
    d.nodes[0].y = -0.1;  // node 3 below the chord: the tip altitude changes sign
    cases.push_back({"node 3 below the chord", d, {}, truss::Guard(0)});
  }
  {
    truss::DesignD d = example_truss();
    d.nodes[1].y = -0.2;  // node 5 below the chord: panel 1's lever arm is floored
    cases.push_back({"node 5 below the chord", d, {}, truss::lever_floor});
  }
  {
    truss::DesignD d = example_truss();
    d.nodes[0].x = 7.0;  // bar 2 vertical: angle 1 is set to 90
    cases.push_back({"bar 2 vertical", d, {ANGLES}, truss::vertical_angle});
  }
  {
    truss::DesignD d = example_truss();
    d.loads.fill(-5e8);  // tubes whose buckling iteration keeps its start
    cases.push_back({"loads of 5e8 N", d, {}, truss::Guard(0)});
  }
  {
    truss::DesignD d = example_truss();
    d.nodes[0].y = 0.0;  // node 3 on the chord: bar 1 takes the fixed 1e6 N
    cases.push_back({"node 3 on the chord", d, {FORCES + 0}, truss::tip_on_chord});
  }
  for (const Case& c : cases) {
    const truss::Derivatives r = truss::derivatives(c.design);
    if (c.guard) {
      EXPECT_TRUE(r.guards & c.guard) << c.name;
    }
    std::vector<int> excluded = c.excluded;
    excluded.push_back(ANGLES + truss::ANGLES_COUNT);  // min_length
    if (std::string_view(c.name) == "the example") {
      EXPECT_EQ(r.lengths[1], r.min_length);
      EXPECT_EQ(r.lengths[1], r.lengths[2]);
      EXPECT_TRUE(same_record(r.d_min_length, r.d_lengths[1])) << c.name;
    }
    // Outputs through a value the guard replaced.
    if (c.guard == truss::tip_on_chord) {
      for (int i = 0; i < 90; ++i) excluded.push_back(i);
      EXPECT_EQ(r.forces[0], 1.0e6);
      for (double p : r.d_forces[0]) EXPECT_EQ(p, 0.0);
      continue;
    }
    const Agreement a =
        central_differences<N>(truss_outputs, truss_vector(c.design), truss_jacobian(r), excluded);
    EXPECT_LT(a.worst, 1e-7) << c.name << ": output " << a.output << " by design value " << a.variable;
    if (c.guard == truss::vertical_angle) {
      EXPECT_EQ(r.angles[0], 90.0);
      for (double p : r.d_angles[0]) EXPECT_EQ(p, 0.0) << c.name;
    }
  }
}

// The tube's inner radius, the root of (a + t)^4 - a^4 = g, and its slope
// by g, against the same root found in long double and its central
// difference there.
TEST(TrussDerivatives, TubeRootAndItsSlopeAreTheLongDoubleRoots) {
  using Dual1 = Eigen::AutoDiffScalar<Eigen::Matrix<double, 1, 1>>;
  const long double t = static_cast<long double>(truss::detail::sizing::T);
  auto root = [t](long double g) {
    long double a = 0.2L;
    for (int i = 0; i < 200; ++i) {
      const long double f = (a + t) * (a + t) * (a + t) * (a + t) - a * a * a * a - g;
      const long double slope = 4 * ((a + t) * (a + t) * (a + t) - a * a * a);
      a -= f / slope;
    }
    return a;
  };
  for (double g = 2e-12; g < 3e-5; g *= 1.7) {
    bool settled;
    const Dual1 a = truss::detail::tube_inner_radius(Dual1(g, 1, 0), settled);
    EXPECT_TRUE(settled) << g;
    const long double exact = root(g);
    const long double h = 1e-6L * g;
    const long double slope = (root(g + h) - root(g - h)) / (2 * h);
    EXPECT_NEAR(a.value(), double(exact), 4e-15 * double(exact)) << "g = " << g;
    EXPECT_NEAR(a.derivatives()[0], double(slope), 1e-9 * double(slope)) << "g = " << g;
  }
}

// ------------------------------------------------------------ batches

// A batch small enough to stay in the caches, and one whose records (some
// 6 MB) are streamed to memory, each record built in a local one that keeps
// the design-independent members from one design to the next: every member
// of every record is the single form's, after designs whose partials are
// infinities and NaNs too.
TEST(Batch, DerivativesSameBitsAsTheSingleFormAtEveryThreadCount) {
  std::mt19937 rng(17);
  std::vector<beam::DesignD> all = degenerate_beams();
  for (int n = 0; n < 3200; ++n) {
    beam::DesignD d = random_beam(rng);
    if (n % 97 == 5) d.widths[n % beam::SEGMENTS] = 0.0;
    if (n % 89 == 3) d.heights[n % beam::SEGMENTS] = NAN;
    if (n % 83 == 1) d.heights[n % beam::SEGMENTS] = -INFINITY;
    all.push_back(d);
  }
  for (std::size_t size : {std::size_t(505), all.size()}) {
    const std::vector<beam::DesignD> beams(all.begin(), all.begin() + std::ptrdiff_t(size));
    for (unsigned threads : THREAD_COUNTS) {
      std::vector<beam::Derivatives> br(beams.size());
      beam::derivatives(beams, br, threads);
      for (std::size_t i = 0; i < beams.size(); ++i)
        ASSERT_TRUE(same_record(br[i], beam::derivatives(beams[i])))
            << "beam design " << i << " of " << size << ", threads " << threads;
    }
  }
}

TEST(Batch, TrussDerivativesSameBitsAsTheSingleFormAtEveryThreadCount) {
  std::mt19937 rng(29);
  std::vector<truss::DesignD> trusses{example_truss()};
  for (int n = 0; n < 200; ++n) trusses.push_back(random_truss(rng));
  trusses[7].nodes[2].y = 0.0;  // some guards too
  trusses[9].loads.fill(0.0);
  for (unsigned threads : THREAD_COUNTS) {
    std::vector<truss::Derivatives> tr(trusses.size());
    truss::derivatives(trusses, tr, threads);
    for (std::size_t i = 0; i < trusses.size(); ++i) {
      const truss::Derivatives one = truss::derivatives(trusses[i]);
      // Field by field: the struct has padding after guards.
      ASSERT_TRUE(same_record(tr[i].d_lengths, one.d_lengths) && same_record(tr[i].d_weight, one.d_weight) &&
                  same_record(tr[i].forces, one.forces) && tr[i].guards == one.guards &&
                  std::memcmp(&tr[i].d_weight, &one.d_weight,
                              sizeof(truss::Derivatives) - offsetof(truss::Derivatives, d_weight)) == 0 &&
                  std::memcmp(&tr[i], &one, offsetof(truss::Derivatives, guards)) == 0)
          << "truss design " << i << ", threads " << threads;
    }
  }
}

// Every double of two truss derivative records the same bits, a NaN
// matching any NaN (which NaN an operation makes is not part of a result).
bool same_derivatives(const truss::Derivatives& a, const truss::Derivatives& b) {
  auto same = [](const double* x, const double* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (!same_bits(x[i], y[i]) && !(std::isnan(x[i]) && std::isnan(y[i]))) return false;
    return true;
  };
  const std::size_t values = offsetof(truss::Derivatives, guards) / sizeof(double);
  const std::size_t partials =
      (sizeof(truss::Derivatives) - offsetof(truss::Derivatives, d_weight)) / sizeof(double);
  return a.guards == b.guards && same(&a.weight, &b.weight, values) &&
         same(a.d_weight.data(), b.d_weight.data(), partials);
}

// The truss's derivatives are compiled once per target of the batches'
// lanes, their partials in pairs of doubles in the baseline and in fours
// with AVX2: every copy this CPU runs gives the baseline's values and
// partials, zeros' signs included, on well-shaped designs and on designs
// with zeros, infinities, NaNs and extreme magnitudes among their values.
TEST(Batch, TrussDerivativesOfEveryTargetAreTheBaselines) {
  static const double WILD[] = {0.0, -0.0, 1e-300, -1e300, 3.4e38, INFINITY, -INFINITY, NAN, -1.0, 1e-20};
  std::mt19937 rng(31);
  std::vector<truss::DesignD> designs{example_truss()};
  for (int n = 0; n < 600; ++n) {
    truss::DesignD d = random_truss(rng);
    if (n % 2 == 1) {
      for (auto& p : d.nodes)
        if (rng() % 6 == 0) p.y = WILD[rng() % std::size(WILD)];
      if (rng() % 6 == 0) d.height = WILD[rng() % std::size(WILD)];
      if (rng() % 6 == 0) d.panel_length = WILD[rng() % std::size(WILD)];
      for (double& p : d.loads)
        if (rng() % 6 == 0) p = WILD[rng() % std::size(WILD)];
    }
    designs.push_back(d);
  }
  const structural::detail::LanesTarget chosen = structural::detail::lanes_target();
  ASSERT_TRUE(structural::detail::force_lanes_target(structural::detail::LanesTarget::baseline));
  std::vector<truss::Derivatives> baseline(designs.size());
  for (std::size_t i = 0; i < designs.size(); ++i) baseline[i] = truss::derivatives(designs[i]);
  for (auto target : {structural::detail::LanesTarget::avx2}) {
    if (!structural::detail::force_lanes_target(target)) continue;
    std::vector<truss::Derivatives> batch(designs.size());
    truss::derivatives(designs, batch, 0);
    for (std::size_t i = 0; i < designs.size(); ++i) {
      ASSERT_TRUE(same_derivatives(truss::derivatives(designs[i]), baseline[i])) << "design " << i;
      ASSERT_TRUE(same_derivatives(batch[i], baseline[i])) << "design " << i << " in a batch";
    }
  }
  structural::detail::force_lanes_target(chosen);
}

TEST(Batch, DerivativesRejectMismatchedSpans) {
  std::vector<beam::DesignD> beams(3);
  std::vector<beam::Derivatives> too_few(2);
  try {
    beam::derivatives(beams, too_few);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "structural::beam::derivatives: 3 designs but 2 results");
  }
  std::vector<truss::DesignD> trusses(1);
  std::vector<truss::Derivatives> too_many(2);
  EXPECT_THROW(truss::derivatives(trusses, too_many, 0), std::invalid_argument);
}

}  // namespace
