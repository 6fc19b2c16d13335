#pragma once
// Soundness of a truss result: whether the statics the forces come from hold
// for the design's shape, and how far the computed forces are from balancing
// at the nodes. Computed by the library after the model, for callers; the
// program's files never hold it.
#include <array>
#include <structural/truss.hpp>

namespace structural::truss::detail {

// The shape quantities of the four conditions, in double precision from the
// node positions as the analysis placed them (metres):
//   heights[k]    y of design node k + 1 (truss node 2k + 3)
//   steps[k]      x of truss node 2k + 3 minus x of node 2k + 5 (node 15 for k = 5)
//   crosses[0]    twice the signed area of the tip triangle (nodes 2, 1, 3);
//   crosses[k]    of panel k's triangle (nodes 2k, 2k + 1, 2k + 3), k = 1..6,
//                 positive when node 2k lies below the line of the shaped chord
//   chords[k]     length of panel k + 1's shaped-chord bar (nodes 2k + 3, 2k + 5)
//   squares[t]    the sum of the squared sides of triangle t (as crosses)
struct Shape {
  std::array<double, DESIGN_NODES_COUNT> heights;
  std::array<double, DESIGN_NODES_COUNT> steps;
  std::array<double, DESIGN_NODES_COUNT + 1> crosses;
  std::array<double, DESIGN_NODES_COUNT> chords;
  std::array<double, DESIGN_NODES_COUNT + 1> squares;
};

Shape shape_of(const std::array<Point, NODES>& nodes) noexcept;

// Whether the four conditions hold exactly for the nodes as placed (the
// signs of Shape's heights, steps and crosses): every design node above the
// chord, x strictly decreasing along nodes 3, 5, ..., 13, 15, every panel's
// chord node below its shaped-chord bar, no flat triangle.
bool conditions_hold(const std::array<Point, NODES>& nodes) noexcept;

// Sets result.equilibrium_residual and result.sound from the result's forces
// and node positions and the design's loads.
void add_soundness(const Design& design, Result& result) noexcept;

}  // namespace structural::truss::detail
