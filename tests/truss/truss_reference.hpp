#pragma once
// Test-side description of the truss, built from the panel rule rather than
// copied from the model's table: bar ends, loaded nodes, node positions, and
// one bar sized and weighed on its own.
#include <array>

#include <structural/truss.hpp>

#include "truss/bar_sizing.hpp"

namespace truss_test {

using structural::truss::BARS_COUNT;
using structural::truss::Design;
using structural::truss::NODES;

using BarTable = std::array<std::array<int, 2>, BARS_COUNT>;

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

// Node coordinates as the model stores them: chord node at the panel length
// times its panel count, design node at factor times scale, each rounded to
// single.
struct Nodes {
  float x[NODES];
  float y[NODES];
};

inline Nodes nodes_of(const Design& d) {
  Nodes n{};
  const int chord[8] = {1, 2, 4, 6, 8, 10, 12, 14};
  for (int c = 0; c < 8; ++c) {
    n.x[chord[c] - 1] = static_cast<float>(static_cast<long double>(d.panel_length) * (7 - c));
    n.y[chord[c] - 1] = 0.0f;
  }
  for (int k = 1; k <= 6; ++k) {
    n.x[2 * k] = static_cast<float>(static_cast<long double>(d.nodes[k - 1].x) * d.panel_length);
    n.y[2 * k] = static_cast<float>(static_cast<long double>(d.nodes[k - 1].y) * d.height);
  }
  n.x[14] = 0.0f;
  n.y[14] = d.height;
  return n;
}

// One bar sized for its force and length and weighed against the reference
// radius coming in `radius`: its checks, then SBARWGT2.
inline void size_and_weigh(float& weight, float force, float length, float& radius) {
  namespace truss = structural::truss::detail;
  truss::SBARWGT2(weight, truss::size_bar(force, length), length, radius);
}

}  // namespace truss_test
