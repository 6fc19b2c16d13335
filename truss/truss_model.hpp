#pragma once
// One design through the whole truss model.
#include <structural/truss.hpp>

namespace structural::truss::detail {

// A fresh block set up by SINIT_STATIK2 and analysed by SMAIN_STATIK2, and
// the plot path: every member of the result but the soundness members the
// library adds after it (equilibrium_residual, sound), which the program's
// files do not hold.
Result evaluate_model(const Design& design) noexcept;

}  // namespace structural::truss::detail
