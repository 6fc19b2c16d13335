#pragma once
// One design's evaluation without the floating-point guard: the single
// forms wrap it in a StandardFloatingPoint, the batch forms one per slice.
#include <structural/beam.hpp>
#include <structural/truss.hpp>

namespace structural::beam::detail {
Result evaluate_one(const Design& design) noexcept;
}

namespace structural::truss::detail {
Result evaluate_one(const Design& design) noexcept;
// The model alone, without the soundness members (left unset): what the
// program's files hold, at the program's cost.
Result evaluate_model(const Design& design) noexcept;
// evaluate_model in the standard floating-point environment, for the program.
Result evaluate_for_files(const Design& design) noexcept;
}
