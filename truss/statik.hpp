#pragma once
// The truss program's one global data block and its set-up routine.
#include <cstdint>

namespace truss {

inline constexpr int NUM_NODES = 15;
inline constexpr int NUM_BARS = 27;
inline constexpr int NUM_LOADS = 7;
inline constexpr int DESIGN_SIZE = 19;

// Arrays are 0-based here; node, bar and load numbers in comments are 1-based.
struct StatikBlock {
  std::int32_t BAR_NODES[NUM_BARS][2];  // first end, second end (node numbers 1..15)
  float NODE_X[NUM_NODES];
  float NODE_Y[NUM_NODES];
  float NODE_LOADS[NUM_LOADS];
};

// Zero at program start; written by SINIT_STATIK2 and SMAIN_STATIK2 only.
extern StatikBlock STATIK;

void SINIT_STATIK2(const float (&DESIGN)[DESIGN_SIZE], const float& PANEL_LENGTH,
                   const float& TRUSS_HEIGHT);

}  // namespace truss
