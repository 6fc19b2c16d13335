// The fixed part of the truss: bar table, straight-chord and wall nodes, loads.
#include "truss/statik.hpp"

namespace truss {

// Zero-initialised at program start, like all static storage.
StatikBlock STATIK;

namespace {

// Rounds a double-precision expression to the single precision it is stored in.
float stored(double x) { return static_cast<float>(x); }

// End nodes (first, second) of bars 1 to 27. Bars 1 and 2 close the tip
// triangle; for panel k = 1..6, bar 4k-1 is the post (2k, 2k+1), 4k the
// straight chord (2k, 2k+2), 4k+1 the diagonal (2k, 2k+3), 4k+2 the shaped
// chord (2k+1, 2k+3); bar 27 is the wall post. The analysis forms every
// coordinate difference as first end minus second end, so the order matters.
constexpr std::int32_t BAR_TABLE[NUM_BARS][2] = {
    {1, 2},   {1, 3},   {2, 3},   {2, 4},   {2, 5},   {3, 5},   {4, 5},
    {4, 6},   {4, 7},   {5, 7},   {6, 7},   {6, 8},   {6, 9},   {7, 9},
    {8, 9},   {8, 10},  {8, 11},  {9, 11},  {10, 11}, {10, 12}, {10, 13},
    {11, 13}, {12, 13}, {12, 14}, {12, 15}, {13, 15}, {14, 15}};

// Straight-chord nodes 1, 2, 4, ..., 14 and their distance from the wall in
// panel lengths.
constexpr int CHORD_NODES[8] = {1, 2, 4, 6, 8, 10, 12, 14};
constexpr int CHORD_PANELS[8] = {7, 6, 5, 4, 3, 2, 1, 0};

constexpr int WALL_TOP_NODE = 15;
constexpr int FIRST_LOAD = 12;  // DESIGN(13) is load 1

}  // namespace

void SINIT_STATIK2(const float (&DESIGN)[DESIGN_SIZE], const float& PANEL_LENGTH,
                   const float& TRUSS_HEIGHT) {
  for (int b = 0; b < NUM_BARS; ++b) {
    STATIK.BAR_NODES[b][0] = BAR_TABLE[b][0];
    STATIK.BAR_NODES[b][1] = BAR_TABLE[b][1];
  }

  // The loads act along y at the straight-chord nodes; they are used as given.
  for (int m = 0; m < NUM_LOADS; ++m) STATIK.NODE_LOADS[m] = DESIGN[FIRST_LOAD + m];

  // The straight chord lies on y = 0, one panel length between its nodes,
  // from the tip (7 panels out) to the wall support (x = 0).
  for (int c = 0; c < 8; ++c) {
    const int n = CHORD_NODES[c] - 1;
    STATIK.NODE_X[n] = stored(double(PANEL_LENGTH) * double(CHORD_PANELS[c]));
    STATIK.NODE_Y[n] = 0.0f;
  }

  // The upper wall support sits on the wall line at the truss height.
  STATIK.NODE_X[WALL_TOP_NODE - 1] = 0.0f;
  STATIK.NODE_Y[WALL_TOP_NODE - 1] = TRUSS_HEIGHT;

  // Design nodes 3, 5, ..., 13 are placed by SMAIN_STATIK2.
}

}  // namespace truss
