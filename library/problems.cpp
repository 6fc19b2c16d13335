// The two models as optimisation problems: flat double-precision vectors in,
// the objective and dimensionless constraints out (structural/beam_problem.hpp,
// structural/truss_problem.hpp).
#include <cmath>
#include <stdexcept>
#include <string>
#include <structural/beam_problem.hpp>
#include <structural/truss_problem.hpp>

#include "library/batch.hpp"
#include "library/evaluate_one.hpp"
#include "library/truss_soundness.hpp"

namespace structural {
namespace {

// Checks that `x` holds `variables` values for each of `count` results.
void check_sizes(const char* caller, std::size_t values, std::size_t count, std::size_t variables) {
  if (values != count * variables) {
    throw std::invalid_argument(std::string(caller) + ": " + std::to_string(values) + " values for " +
                                std::to_string(count) + " results of " + std::to_string(variables) +
                                " variables");
  }
}

}  // namespace

namespace beam::problem {

namespace {
Values values_of(const Result& r) noexcept {
  Values v;
  v.objective = double(r.volume);
  for (int k = 0; k < CONSTRAINTS; ++k) v.constraints[k] = double(r.constraints[k]) / CONSTRAINT_SCALES[k];
  return v;
}
}  // namespace

Design design_of(std::span<const double, VARIABLES> x) noexcept {
  Design d;
  for (int k = 0; k < SEGMENTS; ++k) {
    d.heights[k] = static_cast<float>(x[k]);
    d.widths[k] = static_cast<float>(x[SEGMENTS + k]);
  }
  return d;
}

Values evaluate(std::span<const double, VARIABLES> x) noexcept { return values_of(beam::evaluate(design_of(x))); }

void evaluate(std::span<const double> x, std::span<Values> values, unsigned threads) {
  const char* caller = "structural::beam::problem::evaluate";
  check_sizes(caller, x.size(), values.size(), VARIABLES);
  structural::detail::for_each_in_slices(caller, values.size(), threads, [&](std::size_t i) {
    values[i] = values_of(detail::evaluate_one(design_of(x.subspan(i * VARIABLES).first<VARIABLES>())));
  });
}

}  // namespace beam::problem

namespace truss::problem {

namespace {

constexpr double ROOT_THREE = 1.7320508075688772;

Values values_of(const Settings& settings, const Result& r) noexcept {
  Values v;
  v.objective = double(r.weight);
  v.constraints = constraints(settings, r);
  v.sound = r.sound;
  v.guards = r.guards;
  return v;
}

}  // namespace

Design design_of(const Settings& settings, std::span<const double, VARIABLES> x) noexcept {
  Design d;
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
    d.nodes[k] = {static_cast<float>(x[2 * k]), static_cast<float>(x[2 * k + 1])};
  }
  d.panel_length = settings.panel_length;
  d.height = settings.height;
  d.loads = settings.loads;
  return d;
}

std::array<double, CONSTRAINTS> constraints(const Settings& settings, const Result& r) noexcept {
  const detail::Shape shape = detail::shape_of(r.node_positions);
  const double length = double(settings.panel_length), height = double(settings.height);
  std::array<double, CONSTRAINTS> g;
  g[0] = 1.0 - double(r.min_length) / settings.min_length;
  g[1] = std::isinf(settings.max_length) ? -1.0 : double(r.max_length) / settings.max_length - 1.0;
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
    g[2 + k] = settings.height_margin - shape.heights[k] / height;
    g[8 + k] = settings.step_margin - shape.steps[k] / length;
    g[14 + k] = settings.clearance_margin - shape.crosses[k + 1] / shape.chords[k] / height;
  }
  for (int t = 0; t < TRIANGLES; ++t) {
    g[20 + t] = settings.shape_margin - 2.0 * ROOT_THREE * shape.crosses[t] / shape.squares[t];
  }
  return g;
}

Values evaluate(const Settings& settings, std::span<const double, VARIABLES> x) noexcept {
  return values_of(settings, truss::evaluate(design_of(settings, x)));
}

void evaluate(const Settings& settings, std::span<const double> x, std::span<Values> values, unsigned threads) {
  const char* caller = "structural::truss::problem::evaluate";
  check_sizes(caller, x.size(), values.size(), VARIABLES);
  structural::detail::for_each_in_slices(caller, values.size(), threads, [&](std::size_t i) {
    values[i] =
        values_of(settings, detail::evaluate_one(design_of(settings, x.subspan(i * VARIABLES).first<VARIABLES>())));
  });
}

}  // namespace truss::problem
}  // namespace structural
