// SINIT_STATIK2: the fixed truss written into a design's block.
#include "truss/statik.hpp"

#include <gtest/gtest.h>

#include "tests/truss/truss_reference.hpp"

namespace truss = structural::truss::detail;

namespace {

using structural::truss::Design;

// A design with every factor and load distinct, at the given scales.
Design design_at(float panel_length, float height) {
  // Factors and loads form one progression in steps of 3.25, from 40 to 98.5, all exact in single
  // precision, so a value copied to the wrong place cannot match by chance.
  Design d;
  for (int k = 0; k < 6; ++k) d.nodes[k] = {40.0f + 6.5f * float(k), 43.25f + 6.5f * float(k)};
  d.panel_length = panel_length;
  d.height = height;
  for (int m = 0; m < 7; ++m) d.loads[m] = 79.0f + 3.25f * float(m);
  return d;
}

TEST(Statik, BarTableFollowsThePanelRule) {
  const auto table = truss_test::bar_table_by_rule();
  for (int b = 0; b < structural::truss::BARS_COUNT; ++b) {
    // The order of the two ends is compared too, so a swapped pair fails although it names the
    // same bar.
    EXPECT_EQ(truss::StatikBlock::BAR_NODES[b][0], table[b][0]) << "bar " << b + 1;
    EXPECT_EQ(truss::StatikBlock::BAR_NODES[b][1], table[b][1]) << "bar " << b + 1;
  }
}

TEST(Statik, SetUpPlacesTheChordAndWallNodesAndTheLoads) {
  struct Scale { float panel_length, height; };
  // 0.3 and 1.7 make the products with 3, 5, 6 and 7 round; a negative panel
  // length mirrors the chord; zero puts every chord node on the wall.
  const Scale scales[] = {{0.3f, 1.7f}, {1.0f, 1.0f}, {-2.5f, 0.4f}, {0.0f, 3.0f}};
  for (const Scale& s : scales) {
    const Design d = design_at(s.panel_length, s.height);
    truss::StatikBlock STATIK{};
    truss::SINIT_STATIK2(STATIK, d);
    const int chord[8] = {1, 2, 4, 6, 8, 10, 12, 14};
    for (int c = 0; c < 8; ++c) {
      const int n = chord[c];
      // The product with a small whole number is exact in long double, so the cast is the only
      // rounding. For 0.3 and the tip this gives the float nearest to 7 times the stored 0.3.
      const float expected = static_cast<float>(static_cast<long double>(s.panel_length) * (7 - c));
      EXPECT_EQ(STATIK.NODE_X[n - 1], expected) << "node " << n << " panel length " << s.panel_length;
      EXPECT_EQ(STATIK.NODE_Y[n - 1], 0.0f) << "node " << n;
    }
    EXPECT_EQ(STATIK.NODE_X[14], 0.0f);
    // The height is stored with its own sign; only the plot path turns y over.
    EXPECT_EQ(STATIK.NODE_Y[14], s.height);
    for (int m = 0; m < 7; ++m) EXPECT_EQ(STATIK.NODE_LOADS[m], d.loads[m]);
  }
}

TEST(Statik, SetUpLeavesTheDesignNodesAndIgnoresTheirFactors) {
  Design d = design_at(1.5f, 2.0f);
  // Factors this large would be unmistakable if set-up scaled them into the block.
  for (structural::truss::Point& node : d.nodes) node = {1.0e30f, 1.0e30f};
  truss::StatikBlock STATIK{};
  for (int k = 1; k <= 6; ++k) {
    // Index 2k is node 2k + 1, a design node, which SMAIN_STATIK2 places later. The marks, -8 to
    // -13 in x and 10 to 15 in y, differ from each coordinate set-up writes for this design, whose
    // chord runs from 0 to 10.5 and whose height is 2.
    STATIK.NODE_X[2 * k] = -7.0f - float(k);
    STATIK.NODE_Y[2 * k] = 9.0f + float(k);
  }
  truss::SINIT_STATIK2(STATIK, d);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(STATIK.NODE_X[2 * k], -7.0f - float(k)) << "node " << 2 * k + 1;
    EXPECT_EQ(STATIK.NODE_Y[2 * k], 9.0f + float(k)) << "node " << 2 * k + 1;
  }
}

}  // namespace
