#pragma once
// The truss's designs in groups of LANES, one design per lane of a
// FloatPack (library/pack.hpp): the forces through the model's one template
// (truss/analysis_formulas.hpp), its branches as selects of each lane; then
// for each design the sizing, angles, outline and soundness of the float
// instance on that lane's forces and lengths. Every lane gives the single
// form's bits. The batch form does not take this path yet: with the sizing
// and soundness per design it costs as much as the single form (measured on
// x86-64 with two lanes), and it is kept, tested, for the step that packs
// those too.
#include <cstddef>
#include <structural/truss.hpp>

#include "library/lanes_target.hpp"

namespace structural::truss::detail {

// Designs [begin, end) into results. A design with a NaN among its values,
// or whose result holds a NaN, is evaluated again by the single form, and so
// are the designs of a last short group.
STRUCTURAL_LANES_FUNCTION(void evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin,
                                                 std::size_t end);)

// Through the copy for the batches' target (lanes_target()).
void evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin, std::size_t end);

}  // namespace structural::truss::detail
