#pragma once
// One design's evaluation without the floating-point guard: the single
// forms wrap it in a StandardFloatingPoint, the batch forms one per chunk.
#include <structural/beam.hpp>
#include <structural/truss.hpp>

namespace structural::beam::detail {
Result evaluate_one(const Design& design) noexcept;
}

namespace structural::truss::detail {
Result evaluate_one(const Design& design) noexcept;
}
