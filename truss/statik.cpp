// The fixed part of the truss: straight-chord and wall nodes, loads.
#include "truss/statik.hpp"

namespace structural::truss::detail {

namespace {

// Rounds a double-precision expression to the single precision it is stored in.
float stored(double x) { return static_cast<float>(x); }

// Straight-chord nodes 1, 2, 4, ..., 14 and their distance from the wall in
// panel lengths.
constexpr int CHORD_NODES[8] = {1, 2, 4, 6, 8, 10, 12, 14};
constexpr int CHORD_PANELS[8] = {7, 6, 5, 4, 3, 2, 1, 0};

}  // namespace

void SINIT_STATIK2(StatikBlock& STATIK, const Design& DESIGN) {
  const float PANEL_LENGTH = DESIGN.panel_length;
  const float TRUSS_HEIGHT = DESIGN.height;

  // The loads act along y at the straight-chord nodes; they are used as given.
  for (int m = 0; m < LOADS; ++m) STATIK.NODE_LOADS[m] = DESIGN.loads[m];

  // The straight chord lies on y = 0, one panel length between its nodes,
  // from the tip (7 panels out) to the wall support (x = 0).
  for (int c = 0; c < 8; ++c) {
    const int n = CHORD_NODES[c] - 1;
    STATIK.NODE_X[n] = stored(double(PANEL_LENGTH) * double(CHORD_PANELS[c]));
    STATIK.NODE_Y[n] = 0.0f;
  }

  // The upper wall support sits on the wall line at the truss height.
  STATIK.NODE_X[ROLLER_NODE - 1] = 0.0f;
  STATIK.NODE_Y[ROLLER_NODE - 1] = TRUSS_HEIGHT;

  // Design nodes 3, 5, ..., 13 are placed by SMAIN_STATIK2.
}

}  // namespace structural::truss::detail
