// The models' double-precision instances and their derivatives: values
// against the single-precision evaluation, derivatives against central
// differences of the double model (a sweep of steps, the best kept), the
// beam's closed form against dual numbers carried through the model's own
// template, the batch forms' bits at several thread counts.
#include <gtest/gtest.h>

#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <structural/beam.hpp>
#include <unsupported/Eigen/AutoDiff>
#include <vector>

#include "beam/beam_formulas.hpp"

namespace {

namespace beam = structural::beam;

constexpr unsigned THREAD_COUNTS[] = {1, 2, 0};

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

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
                              const std::array<double, N>& x, const std::vector<std::array<double, N>>& jacobian) {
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
  RecordProperty("largest_relative_difference", std::to_string(worst));
}

TEST(BeamDerivatives, AgreeWithCentralDifferences) {
  std::mt19937 rng(11);
  std::vector<beam::DesignD> designs = degenerate_beams();
  for (int n = 0; n < 50; ++n) designs.push_back(random_beam(rng));
  for (const beam::DesignD& d : designs) {
    const Agreement a = central_differences<beam::DESIGN_VALUES>(beam_outputs, beam_vector(d),
                                                                 beam_jacobian(beam::derivatives(d)));
    EXPECT_LT(a.worst, 1e-7) << "output " << a.output << " by design value " << a.variable << " of the design of height 1 "
                             << d.heights[0];
  }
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

// ------------------------------------------------------------ batches

template <class T>
bool same_record(const T& a, const T& b) {
  static_assert(std::has_unique_object_representations_v<T> || sizeof(T) % sizeof(double) == 0);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(Batch, DerivativesSameBitsAsTheSingleFormAtEveryThreadCount) {
  std::mt19937 rng(17);
  std::vector<beam::DesignD> beams = degenerate_beams();
  for (int n = 0; n < 500; ++n) beams.push_back(random_beam(rng));
  for (unsigned threads : THREAD_COUNTS) {
    std::vector<beam::Derivatives> br(beams.size());
    beam::derivatives(beams, br, threads);
    for (std::size_t i = 0; i < beams.size(); ++i)
      ASSERT_TRUE(same_record(br[i], beam::derivatives(beams[i]))) << "beam design " << i << ", threads " << threads;
  }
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
}

}  // namespace
