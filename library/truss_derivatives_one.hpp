#pragma once
// The truss's derivatives of one design, compiled once per target of the
// batches' lanes (library/lanes_target.hpp): the dual numbers' partials fill
// whole vector registers of the target, pairs of doubles in the baseline and
// fours with AVX2, and each partial is made by the same operations in the
// same order in both, so both give the same bits.
#include <structural/truss.hpp>

#include "library/lanes_target.hpp"

namespace structural::truss::detail {

STRUCTURAL_LANES_FUNCTION(Derivatives derivatives_one(const DesignD& design) noexcept;)

}  // namespace structural::truss::detail
