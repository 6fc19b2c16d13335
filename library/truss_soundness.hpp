#pragma once
// Soundness of a truss result: whether the statics the forces come from hold
// for the design's shape, and how far the computed forces are from balancing
// at the nodes. Computed by the library after the model, for callers; the
// program's files never hold it.
#include <array>
#include <structural/truss.hpp>

namespace structural::truss::detail {

// Whether the four conditions hold exactly for the nodes as placed (the
// signs of the heights, x steps and triangle areas): every design node above the
// chord, x strictly decreasing along nodes 3, 5, ..., 13, 15, every panel's
// chord node below its shaped-chord bar, no flat triangle.
bool conditions_hold(const std::array<Point, NODES>& nodes) noexcept;

// Sets result.equilibrium_residual and result.sound from the result's forces
// and node positions and the design's loads.
void add_soundness(const Design& design, Result& result) noexcept;

}  // namespace structural::truss::detail
