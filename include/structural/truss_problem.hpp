#pragma once
// The truss as an optimisation problem: minimise the weight over a flat
// vector of twelve variables, the x and y factors of design node 1, then of
// node 2, ... node 6 (the order of weight.inp), within the box of the
// example study, with the panel length, height and loads of Settings held
// fixed, subject to bounds on the shortest and longest bar and to smooth
// forms of the four conditions under which the analysis's forces are the
// truss's statics (docs/models.md, "Soundness"), each with a margin. Every
// constraint is dimensionless and met when it is zero or negative.
//
// The vector is in double precision, as optimisers keep it. evaluate()'s
// model sees each value rounded to single precision, as latticemass reads
// it; derivatives() gives the double-precision model at the vector as it is
// and the exact partials of the objective and of every constraint by the
// twelve variables. No arithmetic happens in this header.
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include <structural/truss.hpp>

namespace structural::truss::problem {

inline constexpr int VARIABLES = 2 * DESIGN_NODES_COUNT;
inline constexpr int TRIANGLES = DESIGN_NODES_COUNT + 1;  // the tip's and one per panel
inline constexpr int CONSTRAINTS = 2 + 3 * DESIGN_NODES_COUNT + TRIANGLES;

// "x 1", "y 1", "x 2", ... "y 6": the x and y factors of design node k.
inline constexpr std::array<std::string_view, VARIABLES> NAMES = {
    "x 1", "y 1", "x 2", "y 2", "x 3", "y 3", "x 4", "y 4", "x 5", "y 5", "x 6", "y 6",
};
// The box: each design node k within the width of its own panel, its x
// factor from 7 - k to 8 - k, and its y factor from 0.05 to 2.
inline constexpr std::array<double, VARIABLES> LOWER = {6, 0.05, 5, 0.05, 4, 0.05, 3, 0.05, 2, 0.05, 1, 0.05};
inline constexpr std::array<double, VARIABLES> UPPER = {7, 2, 6, 2, 5, 2, 4, 2, 3, 2, 2, 2};
// A feasible start: the design nodes of examples/truss/weight.inp.
inline constexpr std::array<double, VARIABLES> START = {6.5, 0.30, 5.5, 0.42, 4.5, 0.54,
                                                        3.5, 0.66, 2.5, 0.78, 1.5, 0.90};

// One name per constraint, in the order of Values::constraints:
//   0       "shortest bar"       1 - min_length / Settings::min_length
//   1       "longest bar"        max_length / Settings::max_length - 1 (-1 when unbounded)
//   2-7     "above chord k"      height_margin - y of design node k / height
//   8-13    "x step k"           step_margin - (x of design node k - x of the
//                                next node towards the wall) / panel length;
//                                the next of design node 6 is node 15, at x = 0
//   14-19   "clearance k"        clearance_margin - the distance of panel k's
//                                chord node 2k below the line of its shaped-chord
//                                bar (nodes 2k + 1, 2k + 3) / height
//   20      "shape tip"          shape_margin - the quality of the tip triangle
//   21-26   "shape k"            shape_margin - the quality of panel k's
//                                triangle (nodes 2k, 2k + 1, 2k + 3)
// A triangle's quality is 4 sqrt(3) times its signed area over the sum of its
// squared sides: 1 for an equilateral triangle, 0 for a flat one, negative
// for one turned over (for the tip triangle, node 3 below the chord).
// Where a shaped-chord bar has no length (its two nodes coincide) its
// clearance is clearance_margin, as for a chord node on the line; where a
// triangle's three corners coincide its quality is 0, as for a flat one.
// Both are defined values with zero partials; NaN comes only from NaN or
// infinite values in the vector or the model's results.
inline constexpr std::array<std::string_view, CONSTRAINTS> CONSTRAINT_NAMES = {
    "shortest bar",  "longest bar",
    "above chord 1", "above chord 2", "above chord 3", "above chord 4", "above chord 5", "above chord 6",
    "x step 1",      "x step 2",      "x step 3",      "x step 4",      "x step 5",      "x step 6",
    "clearance 1",   "clearance 2",   "clearance 3",   "clearance 4",   "clearance 5",   "clearance 6",
    "shape tip",     "shape 1",       "shape 2",       "shape 3",       "shape 4",       "shape 5",
    "shape 6",
};

// Which partials can be non-zero, whatever the settings: the weight's and
// the two bar bounds', all twelve (which bar is the shortest or longest
// moves with the design); above chord k's, y k's; x step k's, x k's and
// x (k + 1)'s; clearance k's and shape k's, those of design nodes k and
// k + 1 (node k alone for k = 6); the shape tip's, design node 1's. An
// optimiser that takes sparse Jacobians reads the entries from here.
inline constexpr std::array<bool, VARIABLES> OBJECTIVE_PATTERN = {
    true, true, true, true, true, true, true, true, true, true, true, true,
};
inline constexpr std::array<std::array<bool, VARIABLES>, CONSTRAINTS> CONSTRAINT_PATTERN = [] {
  std::array<std::array<bool, VARIABLES>, CONSTRAINTS> pattern{};
  pattern[0].fill(true);
  pattern[1].fill(true);
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
    const int x = 2 * k, y = 2 * k + 1;
    const bool next = k + 1 < DESIGN_NODES_COUNT;  // else node 15, fixed
    pattern[2 + k][y] = true;
    pattern[8 + k][x] = true;
    if (next) pattern[8 + k][x + 2] = true;
    for (int row : {14 + k, 21 + k}) {
      pattern[row][x] = pattern[row][y] = true;
      if (next) pattern[row][x + 2] = pattern[row][y + 2] = true;
    }
  }
  pattern[20][0] = pattern[20][1] = true;
  return pattern;
}();

// What the problem holds fixed, the box of its vector and the bounds and
// margins of its constraints. With every margin positive, a design that
// meets every constraint satisfies the four conditions (and is sound unless
// a guard acts).
struct Settings {
  float panel_length = 1.0f, height = 1.0f;  // m
  std::array<float, LOADS> loads = {-5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f};  // N
  double min_length = 0.3;  // m, the shortest bar allowed (positive)
  double max_length = std::numeric_limits<double>::infinity();  // m, the longest allowed
  double height_margin = 0.01;     // of the truss height
  double step_margin = 0.01;       // of the panel length
  double clearance_margin = 0.01;  // of the truss height
  double shape_margin = 0.01;      // of a triangle's quality
  std::array<double, VARIABLES> lower = LOWER;  // the box an optimiser keeps the vector in
  std::array<double, VARIABLES> upper = UPPER;
};

// What is wrong with `settings`, naming the setting, or an empty text when
// nothing is: panel_length and height positive and finite, min_length
// positive and finite, max_length above it (infinite for no bound), the
// margins finite, every bound of the box finite and within single precision
// (the model takes no other value as it is) and lower below upper in every
// variable. Every entry point below that takes settings checks them: the
// batch forms throw std::invalid_argument with this text, the single forms
// (which never fail) give NaN for every value, false for sound and no
// guards.
std::string_view check(const Settings& settings) noexcept;

struct Values {
  double objective;                             // the weight, kg
  std::array<double, CONSTRAINTS> constraints;  // <= 0 is met
  bool sound;                                   // Result::sound
  std::uint32_t guards;                         // Result::guards
};

// The design of a vector under `settings`: each value rounded to single
// precision.
Design design_of(const Settings& settings, std::span<const double, VARIABLES> x) noexcept;

// The constraints of `settings` for a result of the model (for any design
// with the settings' panel length and height), as evaluate() gives them.
std::array<double, CONSTRAINTS> constraints(const Settings& settings, const Result& result) noexcept;

// The weight, constraints and soundness of one vector. Never fails.
Values evaluate(const Settings& settings, std::span<const double, VARIABLES> x) noexcept;

// x holds values.size() vectors one after another (VARIABLES values each);
// evaluates vector i into values[i] on `threads` threads (0: one per core),
// the same bits as the single form. Throws std::invalid_argument when x does
// not hold VARIABLES values per result.
void evaluate(const Settings& settings, std::span<const double> x, std::span<Values> values,
              unsigned threads = 1);

// The double-precision model at a vector and its exact first derivatives:
// objective and constraints as Values holds them, computed by the same
// formulas as evaluate() without its rounding to single precision, and
// d_objective[j], d_constraints[i][j] their partials by variable j (where
// the model is not differentiable, those of the branch it takes, as
// truss::derivatives). Entries outside OBJECTIVE_PATTERN and
// CONSTRAINT_PATTERN are zero at a vector of finite values; a NaN or
// infinite variable may make them NaN, as it makes the values. guards: the
// Guard flags that acted in the double-precision model.
struct Derivatives {
  double objective;
  std::array<double, CONSTRAINTS> constraints;
  std::array<double, VARIABLES> d_objective;
  std::array<std::array<double, VARIABLES>, CONSTRAINTS> d_constraints;
  std::uint32_t guards;
};

// The values and derivatives of one vector. Never fails.
Derivatives derivatives(const Settings& settings, std::span<const double, VARIABLES> x) noexcept;

// derivatives() of the values.size() vectors of x into results, as the
// batch form of evaluate(): the same bits as the single form whatever the
// thread count, std::invalid_argument when x does not hold VARIABLES values
// per result or the settings are refused, std::system_error when a thread
// cannot be started.
void derivatives(const Settings& settings, std::span<const double> x, std::span<Derivatives> results,
                 unsigned threads = 1);

}  // namespace structural::truss::problem
