#pragma once
// The truss's data block and its set-up routine.
#include <cstdint>

namespace structural::truss::detail {

inline constexpr int NUM_NODES = 15;
inline constexpr int NUM_BARS = 27;
inline constexpr int NUM_LOADS = 7;
inline constexpr int DESIGN_NODES = 6;
inline constexpr int DESIGN_SIZE = 2 * DESIGN_NODES + NUM_LOADS;

// Arrays are 0-based here; node, bar and load numbers in comments are 1-based.
// One evaluation owns one block: it is zero before SINIT_STATIK2, written by
// SINIT_STATIK2 and SMAIN_STATIK2 only, and read by SMAIN_STATIK2 and then by
// the evaluation, which takes the node positions from it. No block is
// shared, so designs can be evaluated on any number of threads.
// The block over the model's scalar type T; the program's is StatikBlock.
template <class T>
struct BasicStatikBlock {
  std::int32_t BAR_NODES[NUM_BARS][2];  // first end, second end (node numbers 1..15)
  T NODE_X[NUM_NODES];
  T NODE_Y[NUM_NODES];
  T NODE_LOADS[NUM_LOADS];
};
using StatikBlock = BasicStatikBlock<float>;

// Writes the fixed truss into STATIK: bar table, straight-chord and wall
// nodes, loads DESIGN(13..19).
void SINIT_STATIK2(StatikBlock& STATIK, const float (&DESIGN)[DESIGN_SIZE], const float& PANEL_LENGTH,
                   const float& TRUSS_HEIGHT);

}  // namespace structural::truss::detail
