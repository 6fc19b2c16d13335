#pragma once
// The beam as an optimisation problem: minimise the volume over a flat
// vector of ten variables, heights 1 to 5 then widths 1 to 5 (the order of
// BeamIn.txt), within a box, subject to the 21 constraints of the model each
// divided by its own scale, so that every constraint is dimensionless and of
// order one near its limit. A constraint is met when it is zero or negative.
//
// The vector is in double precision, as optimisers keep it. evaluate()'s
// model sees each value rounded to single precision, as stepspan reads it,
// and its single-precision results come back converted to double;
// derivatives() gives the double-precision model at the vector as it is and
// the exact partials of the objective and of every constraint by the ten
// variables. No arithmetic happens in this header.
#include <array>
#include <span>
#include <string_view>

#include <structural/beam.hpp>

namespace structural::beam::problem {

inline constexpr int VARIABLES = 2 * SEGMENTS;

// "height 1" ... "height 5", "width 1" ... "width 5".
inline constexpr std::array<std::string_view, VARIABLES> NAMES = {
    "height 1", "height 2", "height 3", "height 4", "height 5",
    "width 1",  "width 2",  "width 3",  "width 4",  "width 5",
};
// The box: heights from 1 to 100, widths from 0.1 to 10 (length units).
inline constexpr std::array<double, VARIABLES> LOWER = {1, 1, 1, 1, 1, 0.1, 0.1, 0.1, 0.1, 0.1};
inline constexpr std::array<double, VARIABLES> UPPER = {100, 100, 100, 100, 100, 10, 10, 10, 10, 10};
// A feasible start: the design of examples/beam/BeamIn.txt (volume 75000).
inline constexpr std::array<double, VARIABLES> START = {60, 55, 50, 45, 40, 3, 3, 3, 3, 3};

// One name per constraint, in the order of Result::constraints.
inline constexpr std::array<std::string_view, CONSTRAINTS> CONSTRAINT_NAMES = {
    "stress 1", "stress 2", "stress 3", "stress 4", "stress 5", "tip deflection",
    "height - 20 width 1", "height - 20 width 2", "height - 20 width 3", "height - 20 width 4",
    "height - 20 width 5",
    "1 - width 1", "1 - width 2", "1 - width 3", "1 - width 4", "1 - width 5",
    "5 - height 1", "5 - height 2", "5 - height 3", "5 - height 4", "5 - height 5",
};
// What each of the model's constraints is divided by: 1 for the stress and
// deflection ratios (already normalised), 20 for height - 20 width (so it
// reads height / 20 - width), 1 for 1 - width, 5 for 5 - height (1 - height / 5).
inline constexpr std::array<double, CONSTRAINTS> CONSTRAINT_SCALES = {
    1, 1, 1, 1, 1, 1, 20, 20, 20, 20, 20, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5,
};

// Which partials can be non-zero: the volume's, all ten; stress k's, height
// k's and width k's; the tip deflection's, all ten; height - 20 width k's,
// height k's and width k's; 1 - width k's, width k's; 5 - height k's, height
// k's. An optimiser that takes sparse Jacobians reads the entries from here.
inline constexpr std::array<bool, VARIABLES> OBJECTIVE_PATTERN = {
    true, true, true, true, true, true, true, true, true, true,
};
inline constexpr std::array<std::array<bool, VARIABLES>, CONSTRAINTS> CONSTRAINT_PATTERN = [] {
  std::array<std::array<bool, VARIABLES>, CONSTRAINTS> pattern{};
  for (int k = 0; k < SEGMENTS; ++k) {
    const int height = k, width = SEGMENTS + k;
    pattern[k][height] = pattern[k][width] = true;
    pattern[5][height] = pattern[5][width] = true;
    pattern[6 + k][height] = pattern[6 + k][width] = true;
    pattern[11 + k][width] = true;
    pattern[16 + k][height] = true;
  }
  return pattern;
}();

// What a caller may set: the box an optimiser keeps the vector in.
struct Settings {
  std::array<double, VARIABLES> lower = LOWER;
  std::array<double, VARIABLES> upper = UPPER;
};

// What is wrong with `settings`, naming the setting, or an empty text when
// nothing is: every bound finite and within single precision (the model
// takes no other value as it is), and lower below upper in every variable.
std::string_view check(const Settings& settings) noexcept;

struct Values {
  double objective;                               // the volume
  std::array<double, CONSTRAINTS> constraints;    // each over its scale; <= 0 is met
};

// The design of a vector: each value rounded to single precision.
Design design_of(std::span<const double, VARIABLES> x) noexcept;

// The volume and the scaled constraints of one vector. Never fails, as
// evaluate never does.
Values evaluate(std::span<const double, VARIABLES> x) noexcept;

// x holds values.size() vectors one after another (VARIABLES values each);
// evaluates vector i into values[i] on `threads` threads (0: one per core),
// the same bits as the single form. Throws std::invalid_argument when x does
// not hold VARIABLES values per result.
void evaluate(std::span<const double> x, std::span<Values> values, unsigned threads = 1);

// The double-precision model at a vector and its exact first derivatives:
// objective and constraints as Values holds them (the same scales), computed
// by the same formulas as evaluate() without its rounding to single
// precision, and d_objective[j], d_constraints[i][j] their partials by
// variable j. Entries outside OBJECTIVE_PATTERN and CONSTRAINT_PATTERN are
// zero.
struct Derivatives {
  double objective;
  std::array<double, CONSTRAINTS> constraints;
  std::array<double, VARIABLES> d_objective;
  std::array<std::array<double, VARIABLES>, CONSTRAINTS> d_constraints;
};

// The values and derivatives of one vector. Never fails: zero and negative
// sizes give the infinities and NaNs the arithmetic gives.
Derivatives derivatives(std::span<const double, VARIABLES> x) noexcept;

// derivatives() of the values.size() vectors of x into results, as the
// batch form of evaluate(): the same bits as the single form whatever the
// thread count, std::invalid_argument when x does not hold VARIABLES values
// per result, std::system_error when a thread cannot be started.
void derivatives(std::span<const double> x, std::span<Derivatives> results, unsigned threads = 1);

}  // namespace structural::beam::problem
