#pragma once
// The truss's designs in groups of LANES, one design per lane of a
// FloatPack (library/pack.hpp, library/pack_math.hpp): the whole model
// through its one template (truss/analysis_formulas.hpp), its branches as
// selects of each lane, the tubes of every lane and bar iterated together
// (truss/tube_iteration.hpp), and the soundness through its template
// (library/truss_soundness.hpp). Every lane gives the single form's bits.
// The batch form takes this path; the single form and the programs do not.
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
