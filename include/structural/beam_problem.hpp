#pragma once
// The beam as an optimisation problem: minimise the volume over a flat
// vector of ten variables, heights 1 to 5 then widths 1 to 5 (the order of
// BeamIn.txt), within a box, subject to the 21 constraints of the model each
// divided by its own scale, so that every constraint is dimensionless and of
// order one near its limit. A constraint is met when it is zero or negative.
//
// The vector is in double precision, as optimisers keep it; the model sees
// each value rounded to single precision, as stepspan reads it, and its
// single-precision results come back converted to double. No arithmetic
// happens in this header.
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

}  // namespace structural::beam::problem
