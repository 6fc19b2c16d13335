// The two models as optimisation problems: flat double-precision vectors in,
// the objective and dimensionless constraints out, with their exact first
// derivatives (structural/beam_problem.hpp, structural/truss_problem.hpp).
//
// What a problem adds to its model (the beam's constraint scales, the
// truss's bar-length bounds and shape terms) is written once here, over the
// scalar type S: double for evaluate(), whose operands are the model's
// single-precision results widened, and a dual number for derivatives(),
// whose value part is the double-precision model's and whose partials come
// by the chain rule through the same operations. The truss's dual numbers
// carry the twelve variables alone: its model's template is instantiated
// over them, with the panel length, height and loads held fixed, in
// library/truss_problem_derivatives.cpp, once per target of the lanes.
#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <structural/beam_problem.hpp>
#include <structural/truss_problem.hpp>

#include "library/batch.hpp"
#include "library/beam_batch_lanes.hpp"
#include "library/fp_environment.hpp"
#include "library/truss_batch_lanes.hpp"
#include "library/truss_problem_derivatives.hpp"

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

// The values of the vectors [begin, end) of a problem's batch through its
// model's lanes (the batch form's path), BLOCK designs at a time: design(i)
// is vector i's design, lanes the model's lanes function, store(i, result)
// makes vector i's values of its result.
template <std::size_t BLOCK, class Design, class Result, class DesignOf, class Store>
void in_lanes(std::size_t begin, std::size_t end, DesignOf design,
              void (*lanes)(const Design*, Result*, std::size_t, std::size_t), Store store) {
  Design designs[BLOCK];
  Result results[BLOCK];
  for (std::size_t i = begin; i < end; i += BLOCK) {
    const std::size_t n = std::min(BLOCK, end - i);
    for (std::size_t k = 0; k < n; ++k) designs[k] = design(i + k);
    lanes(designs, results, 0, n);
    for (std::size_t k = 0; k < n; ++k) store(i + k, results[k]);
  }
}

// What is wrong with a box, or an empty text.
template <std::size_t N>
std::string_view check_box(const std::array<double, N>& lower, const std::array<double, N>& upper) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (!(std::fabs(lower[i]) <= FLT_MAX)) return "lower must be finite and within single precision";
    if (!(std::fabs(upper[i]) <= FLT_MAX)) return "upper must be finite and within single precision";
    if (!(lower[i] < upper[i])) return "lower must be below upper in every variable";
  }
  return {};
}

}  // namespace

namespace beam::problem {

namespace {

// Constraint k of the model over its scale. A scale of 1 leaves the value as
// it is (dividing by 1 would give the same bits).
double scaled(double constraint, int k) {
  if (CONSTRAINT_SCALES[k] == 1.0) return constraint;
  return constraint / CONSTRAINT_SCALES[k];
}

// The partial of scaled() by a variable from the partial of the constraint:
// the scaling is linear, so it is the partial times the scale's reciprocal,
// as a dual number's division by a constant gives it (without a division
// per partial).
constexpr std::array<double, CONSTRAINTS> RECIPROCAL_SCALES = [] {
  std::array<double, CONSTRAINTS> r{};
  for (int k = 0; k < CONSTRAINTS; ++k) r[k] = 1.0 / CONSTRAINT_SCALES[k];
  return r;
}();
double scaled_partial(double partial, int k) {
  if (CONSTRAINT_SCALES[k] == 1.0) return partial;
  return partial * RECIPROCAL_SCALES[k];
}


// The entries a scale other than 1 changes: its rows, and the partials of
// the pattern in them, as (row, variable).
struct Entry {
  int row, variable;
};
constexpr int SCALED_ROWS = [] {
  int n = 0;
  for (double scale : CONSTRAINT_SCALES) n += scale != 1.0;
  return n;
}();
constexpr int SCALED_PARTIALS = [] {
  int n = 0;
  for (int k = 0; k < CONSTRAINTS; ++k)
    for (bool entry : CONSTRAINT_PATTERN[k]) n += CONSTRAINT_SCALES[k] != 1.0 && entry;
  return n;
}();
constexpr std::array<int, SCALED_ROWS> SCALED_ROW = [] {
  std::array<int, SCALED_ROWS> rows{};
  for (int k = 0, n = 0; k < CONSTRAINTS; ++k)
    if (CONSTRAINT_SCALES[k] != 1.0) rows[n++] = k;
  return rows;
}();
constexpr std::array<Entry, SCALED_PARTIALS> SCALED_PARTIAL = [] {
  std::array<Entry, SCALED_PARTIALS> entries{};
  for (int k = 0, n = 0; k < CONSTRAINTS; ++k)
    for (int j = 0; j < VARIABLES; ++j)
      if (CONSTRAINT_SCALES[k] != 1.0 && CONSTRAINT_PATTERN[k][j]) entries[n++] = {k, j};
  return entries;
}();

Values values_of(const Result& r) noexcept {
  Values v;
  v.objective = double(r.volume);
  for (int k = 0; k < CONSTRAINTS; ++k) v.constraints[k] = double(r.constraints[k]);
  for (const int k : SCALED_ROW) v.constraints[k] = scaled(v.constraints[k], k);
  return v;
}

// The model's double-precision values and their partials (its closed form),
// scaled as evaluate() scales its values: the scaling is linear, so each
// partial is scaled as its value is. Rows of scale 1, and entries outside
// the pattern (zero), stay as the model gives them.
Derivatives derivatives_of(const beam::Derivatives& m) noexcept {
  Derivatives r;
  r.objective = m.volume;
  r.constraints = m.constraints;
  r.d_objective = m.d_volume;
  r.d_constraints = m.d_constraints;
  for (const int k : SCALED_ROW) r.constraints[k] = scaled(m.constraints[k], k);
  for (const Entry e : SCALED_PARTIAL) {
    r.d_constraints[e.row][e.variable] = scaled_partial(m.d_constraints[e.row][e.variable], e.row);
  }
  return r;
}

DesignD design_d(std::span<const double, VARIABLES> x) noexcept {
  DesignD d;
  for (int k = 0; k < SEGMENTS; ++k) {
    d.heights[k] = x[k];
    d.widths[k] = x[SEGMENTS + k];
  }
  return d;
}

}  // namespace

std::string_view check(const Settings& settings) noexcept { return check_box(settings.lower, settings.upper); }

Design design_of(std::span<const double, VARIABLES> x) noexcept {
  Design d;
  for (int k = 0; k < SEGMENTS; ++k) {
    d.heights[k] = static_cast<float>(x[k]);
    d.widths[k] = static_cast<float>(x[SEGMENTS + k]);
  }
  return d;
}

// The single forms round and scale in the library's floating-point
// environment too, as the batches do inside theirs.
Values evaluate(std::span<const double, VARIABLES> x) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return values_of(beam::evaluate(design_of(x)));
}

void evaluate(std::span<const double> x, std::span<Values> values, unsigned threads) {
  const char* caller = "structural::beam::problem::evaluate";
  check_sizes(caller, x.size(), values.size(), VARIABLES);
  // The model's lanes, as its batch takes them; threads and chunks sized
  // from a vector's cost on one thread of bench/run's machine: the lanes and
  // the scaling, about 60 ns.
  structural::detail::for_each_chunk(values.size(), threads, structural::detail::ItemCost{60.0},
                                     [&](std::size_t begin, std::size_t end) {
    in_lanes<64>(
        begin, end, [&](std::size_t i) { return design_of(x.subspan(i * VARIABLES).first<VARIABLES>()); },
        &detail::evaluate_in_lanes,
        [&](std::size_t i, const Result& r) { values[i] = values_of(r); });
  });
}

Derivatives derivatives(std::span<const double, VARIABLES> x) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return derivatives_of(beam::derivatives(design_d(x)));
}

void derivatives(std::span<const double> x, std::span<Derivatives> results, unsigned threads) {
  const char* caller = "structural::beam::problem::derivatives";
  check_sizes(caller, x.size(), results.size(), VARIABLES);
  // Threads and chunks sized from a vector's cost on one thread of
  // bench/run's machine: the closed form and its record's scaling, 300 ns.
  structural::detail::for_each_in_slices(caller, results.size(), threads, [&](std::size_t i) {
    results[i] = derivatives_of(beam::derivatives(design_d(x.subspan(i * VARIABLES).first<VARIABLES>())));
  }, structural::detail::ItemCost{300.0});
}

}  // namespace beam::problem

namespace truss::problem {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// constraints() of settings already checked.
std::array<double, CONSTRAINTS> constraints_checked(const Settings& settings, const Result& r) noexcept {
  std::array<PointD, NODES> nodes;
  for (int n = 0; n < NODES; ++n) nodes[n] = {double(r.node_positions[n].x), double(r.node_positions[n].y)};
  return formulas::constraints_of(settings, nodes, double(r.min_length), double(r.max_length));
}

Values values_of(const Settings& settings, const Result& r) noexcept {
  Values v;
  v.objective = double(r.weight);
  v.constraints = constraints_checked(settings, r);
  v.sound = r.sound;
  v.guards = r.guards;
  return v;
}

Values refused() noexcept {
  Values v;
  v.objective = NaN;
  v.constraints.fill(NaN);
  v.sound = false;
  v.guards = 0;
  return v;
}

using One = Derivatives(const Settings&, std::span<const double, VARIABLES>) noexcept;

// The copy of the derivatives for the batches' target
// (library/truss_problem_derivatives.hpp).
One* derivatives_copy() noexcept {
  return structural::detail::lanes_function(&formulas::baseline::derivatives_one,
                                            STRUCTURAL_DERIVATIVES_AVX2_OR_NULL(formulas::avx2::derivatives_one));
}

// Throws std::invalid_argument naming the caller when `settings` are refused.
void require(const char* caller, const Settings& settings) {
  const std::string_view wrong = check(settings);
  if (!wrong.empty()) throw std::invalid_argument(std::string(caller) + ": " + std::string(wrong));
}

}  // namespace

std::string_view check(const Settings& s) noexcept {
  if (!(s.panel_length > 0.0f && std::isfinite(s.panel_length))) return "panel_length must be positive and finite";
  if (!(s.height > 0.0f && std::isfinite(s.height))) return "height must be positive and finite";
  if (!(s.min_length > 0.0 && std::isfinite(s.min_length))) return "min_length must be positive and finite";
  if (!(s.max_length > s.min_length)) return "max_length must be above min_length (infinite for no bound)";
  if (!std::isfinite(s.height_margin)) return "height_margin must be finite";
  if (!std::isfinite(s.step_margin)) return "step_margin must be finite";
  if (!std::isfinite(s.clearance_margin)) return "clearance_margin must be finite";
  if (!std::isfinite(s.shape_margin)) return "shape_margin must be finite";
  return check_box(s.lower, s.upper);
}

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
  if (!check(settings).empty()) return refused().constraints;
  return constraints_checked(settings, r);
}

Values evaluate(const Settings& settings, std::span<const double, VARIABLES> x) noexcept {
  if (!check(settings).empty()) return refused();
  structural::detail::StandardFloatingPoint environment;
  return values_of(settings, truss::evaluate(design_of(settings, x)));
}

void evaluate(const Settings& settings, std::span<const double> x, std::span<Values> values, unsigned threads) {
  const char* caller = "structural::truss::problem::evaluate";
  require(caller, settings);
  check_sizes(caller, x.size(), values.size(), VARIABLES);
  // The model's lanes, as its batch takes them; threads and chunks sized
  // from a vector's cost on one thread of bench/run's machine: the lanes and
  // the constraints, about 2.3 us.
  structural::detail::for_each_chunk(values.size(), threads, structural::detail::ItemCost{2300.0},
                                     [&](std::size_t begin, std::size_t end) {
    in_lanes<16>(
        begin, end,
        [&](std::size_t i) { return design_of(settings, x.subspan(i * VARIABLES).first<VARIABLES>()); },
        &detail::evaluate_in_lanes, [&](std::size_t i, const Result& r) { values[i] = values_of(settings, r); });
  });
}

Derivatives derivatives(const Settings& settings, std::span<const double, VARIABLES> x) noexcept {
  if (!check(settings).empty()) {
    Derivatives r;
    r.objective = NaN;
    r.constraints.fill(NaN);
    r.d_objective.fill(NaN);
    for (auto& row : r.d_constraints) row.fill(NaN);
    r.guards = 0;
    return r;
  }
  structural::detail::StandardFloatingPoint environment;
  return derivatives_copy()(settings, x);
}

void derivatives(const Settings& settings, std::span<const double> x, std::span<Derivatives> results,
                 unsigned threads) {
  const char* caller = "structural::truss::problem::derivatives";
  require(caller, settings);
  check_sizes(caller, x.size(), results.size(), VARIABLES);
  // Threads and chunks sized from a vector's cost on one thread of
  // bench/run's machine: the dual numbers of the twelve variables, 6 us.
  One* const one = derivatives_copy();
  structural::detail::for_each_in_slices(caller, results.size(), threads, [&](std::size_t i) {
    results[i] = one(settings, x.subspan(i * VARIABLES).first<VARIABLES>());
  }, structural::detail::ItemCost{6000.0});
}

}  // namespace truss::problem
}  // namespace structural
