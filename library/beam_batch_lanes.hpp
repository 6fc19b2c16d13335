#pragma once
// The beam's batch in groups of designs, one design per lane of a float pack
// through the model's one template (beam/beam_formulas.hpp), defined in
// beam_batch_lanes.cpp for each target of library/lanes_target.hpp. A group's
// time goes to its divisions, to the conversions between single and double
// precision and to moving values between registers; the baseline copy holds
// four designs (two pairs of lanes), the AVX2 copy the same four in one
// 256-bit register of doubles, its operations of three operands saving the
// baseline's register copies.
#include <structural/beam.hpp>

#include <cstddef>

#include "library/lanes_target.hpp"

namespace structural::beam::detail {

// Designs [begin, end) into results, in the lanes; a design with a NaN among
// its values, and the designs of a last short group, through the single form
// (evaluate_one), every result the single form's bits.
STRUCTURAL_LANES_FUNCTION(void evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin,
                                                 std::size_t end);)

// Through the copy for the batches' target (lanes_target()).
void evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin, std::size_t end);

}  // namespace structural::beam::detail
