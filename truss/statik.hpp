#pragma once
// The truss's data block and its set-up routine.
//
// The model's names in upper case are those its description fixes, and only
// those: the routines SINIT_STATIK2, SMAIN_STATIK2, SHDRCK2 and SBARWGT2; the
// block STATIK with BAR_NODES, NODE_X, NODE_Y and NODE_LOADS; the variables
// DESIGN, PANEL_LENGTH, TRUSS_HEIGHT, LENGTHS, BAR_WEIGHT, FORCE, LENGTH and
// RADIUS; and the symbols of its formulas (PL, TH, the sums S1 to S4, Q, R,
// and the sizing's SIGMA, E, PI, T and their powers). The other results it names
// (WEIGHT, ANGLES, MINDIST, MAXDIST, FORCES, RADII) are the members of
// structural::truss::Result. Constants are upper case as everywhere in the
// project; every other name is in the house style.
#include <structural/truss.hpp>

namespace structural::truss::detail {

// Arrays are 0-based here; node, bar and load numbers in comments are 1-based.
// One evaluation owns one block: it is zero before SINIT_STATIK2, written by
// SINIT_STATIK2 and SMAIN_STATIK2 only, and read by SMAIN_STATIK2 and then by
// the evaluation, which takes the node positions from it. No block is
// shared, so designs can be evaluated on any number of threads.
// Over the model's scalar type T (truss/analysis_formulas.hpp); the
// program's block is StatikBlock.
template <class T>
struct BasicStatikBlock {
  // The bar table (first end, second end, node numbers 1..15): the library's
  // BARS itself, the same for every design, never copied.
  static constexpr const std::array<std::array<int, 2>, BARS_COUNT>& BAR_NODES = BARS;
  T NODE_X[NODES];
  T NODE_Y[NODES];
  T NODE_LOADS[LOADS];
};
using StatikBlock = BasicStatikBlock<float>;

// Writes the fixed truss into STATIK: the straight-chord and wall nodes for
// the design's panel length and height, and its loads.
void SINIT_STATIK2(StatikBlock& STATIK, const Design& DESIGN);

}  // namespace structural::truss::detail
