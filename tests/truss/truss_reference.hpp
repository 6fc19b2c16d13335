#pragma once
// Test-side description of the truss, built from the panel rule rather than
// copied from the model's table, and a helper that runs one evaluation.
#include <array>

#include <cstdint>
#include <structural/truss.hpp>

#include "truss/statik.hpp"

namespace truss = structural::truss::detail;

namespace truss_test {

using BarTable = std::array<std::array<int, 2>, truss::NUM_BARS>;

// Bars 1 and 2 close the tip triangle (1,2), (1,3); panel k = 1..6 adds the
// post (2k, 2k+1), the straight chord (2k, 2k+2), the diagonal (2k, 2k+3) and
// the shaped chord (2k+1, 2k+3) as bars 4k-1 .. 4k+2; bar 27 is the wall post.
inline BarTable bar_table_by_rule() {
  BarTable t{};
  t[0] = {1, 2};
  t[1] = {1, 3};
  for (int k = 1; k <= 6; ++k) {
    t[4 * k - 2] = {2 * k, 2 * k + 1};
    t[4 * k - 1] = {2 * k, 2 * k + 2};
    t[4 * k] = {2 * k, 2 * k + 3};
    t[4 * k + 1] = {2 * k + 1, 2 * k + 3};
  }
  t[26] = {14, 15};
  return t;
}

// Node carrying load m (1-based): the tip for load 1, node 2(m-1) otherwise.
inline int load_node(int m) { return m == 1 ? 1 : 2 * (m - 1); }

struct Design {
  float factors[12];  // x, y factor of design nodes 1..6 in pairs
  float PL;
  float TH;
  float loads[7];
};

// Node coordinates as the model stores them: chord node at PL times its
// panel count, design node at factor times scale, each rounded to single.
struct Nodes {
  float x[truss::NUM_NODES];
  float y[truss::NUM_NODES];
};

inline Nodes nodes_of(const Design& d) {
  Nodes n{};
  const int chord[8] = {1, 2, 4, 6, 8, 10, 12, 14};
  for (int c = 0; c < 8; ++c) {
    n.x[chord[c] - 1] = static_cast<float>(static_cast<long double>(d.PL) * (7 - c));
    n.y[chord[c] - 1] = 0.0f;
  }
  for (int k = 1; k <= 6; ++k) {
    n.x[2 * k] = static_cast<float>(static_cast<long double>(d.factors[2 * k - 2]) * d.PL);
    n.y[2 * k] = static_cast<float>(static_cast<long double>(d.factors[2 * k - 1]) * d.TH);
  }
  n.x[14] = 0.0f;
  n.y[14] = d.TH;
  return n;
}

struct Result {
  float WEIGHT = -1.0f;
  float ANGLES[6] = {};
  float MINDIST = -1.0f;
  float MAXDIST = -1.0f;
  float FORCES[truss::NUM_BARS] = {};
  float RADII[truss::NUM_BARS] = {};
  float LENGTHS[truss::NUM_BARS] = {};
  float NODE_X[truss::NUM_NODES] = {};  // where the analysis placed the nodes
  float NODE_Y[truss::NUM_NODES] = {};
  std::uint32_t GUARDS = 0;
};

inline structural::truss::Design library_design(const Design& d) {
  structural::truss::Design design;
  for (int k = 0; k < 6; ++k) design.nodes[k] = {d.factors[2 * k], d.factors[2 * k + 1]};
  design.panel_length = d.PL;
  design.height = d.TH;
  for (int m = 0; m < 7; ++m) design.loads[m] = d.loads[m];
  return design;
}

// One evaluation as the program makes it, through the library.
inline Result evaluate(const Design& d) {
  const structural::truss::Result r = structural::truss::evaluate(library_design(d));
  Result res;
  res.WEIGHT = r.weight;
  for (int j = 0; j < 6; ++j) res.ANGLES[j] = r.angles[j];
  res.MINDIST = r.min_length;
  res.MAXDIST = r.max_length;
  for (int b = 0; b < truss::NUM_BARS; ++b) {
    res.FORCES[b] = r.forces[b];
    res.RADII[b] = r.radii[b];
    res.LENGTHS[b] = r.lengths[b];
  }
  for (int n = 0; n < truss::NUM_NODES; ++n) {
    res.NODE_X[n] = r.node_positions[n].x;
    res.NODE_Y[n] = r.node_positions[n].y;
  }
  res.GUARDS = r.guards;
  return res;
}

}  // namespace truss_test
