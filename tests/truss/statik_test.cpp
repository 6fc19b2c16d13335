// SINIT_STATIK2: the fixed truss written into a design's block.
#include "truss/statik.hpp"

#include <gtest/gtest.h>

#include "tests/truss/truss_reference.hpp"

namespace truss = structural::truss::detail;

namespace {

using truss_test::bar_table_by_rule;

truss::StatikBlock STATIK;

void run_set_up(const float (&DESIGN)[truss::DESIGN_SIZE], float PL, float TH) {
  STATIK = truss::StatikBlock{};
  truss::SINIT_STATIK2(STATIK, DESIGN, PL, TH);
}

TEST(SetUp, BarTableFollowsThePanelRule) {
  const float DESIGN[truss::DESIGN_SIZE] = {};
  run_set_up(DESIGN, 1.0f, 1.0f);
  const auto table = bar_table_by_rule();
  for (int b = 0; b < truss::NUM_BARS; ++b) {
    EXPECT_EQ(STATIK.BAR_NODES[b][0], table[b][0]) << "bar " << b + 1;
    EXPECT_EQ(STATIK.BAR_NODES[b][1], table[b][1]) << "bar " << b + 1;
  }
}

TEST(SetUp, ChordAndWallNodesAndLoads) {
  struct Scale { float PL, TH; };
  // 0.3 and 1.7 make the products with 3, 5, 6 and 7 round; a negative panel
  // length mirrors the chord; zero puts every chord node on the wall.
  const Scale scales[] = {{0.3f, 1.7f}, {1.0f, 1.0f}, {-2.5f, 0.4f}, {0.0f, 3.0f}};
  float DESIGN[truss::DESIGN_SIZE];
  for (int i = 0; i < truss::DESIGN_SIZE; ++i) DESIGN[i] = 100.0f + 3.25f * float(i) - 60.0f;

  for (const Scale& s : scales) {
    run_set_up(DESIGN, s.PL, s.TH);
    const int chord[8] = {1, 2, 4, 6, 8, 10, 12, 14};
    for (int c = 0; c < 8; ++c) {
      const int n = chord[c];
      const float expected = static_cast<float>(static_cast<long double>(s.PL) * (7 - c));
      EXPECT_EQ(STATIK.NODE_X[n - 1], expected) << "node " << n << " PL " << s.PL;
      EXPECT_EQ(STATIK.NODE_Y[n - 1], 0.0f) << "node " << n;
    }
    EXPECT_EQ(STATIK.NODE_X[14], 0.0f);
    EXPECT_EQ(STATIK.NODE_Y[14], s.TH);
    for (int m = 0; m < truss::NUM_LOADS; ++m) EXPECT_EQ(STATIK.NODE_LOADS[m], DESIGN[12 + m]);
  }
}

TEST(SetUp, LeavesDesignNodesAndIgnoresTheirFactors) {
  float DESIGN[truss::DESIGN_SIZE] = {};
  for (int i = 0; i < 12; ++i) DESIGN[i] = 1.0e30f;
  STATIK = truss::StatikBlock{};
  for (int k = 1; k <= 6; ++k) {
    STATIK.NODE_X[2 * k] = -7.0f - float(k);
    STATIK.NODE_Y[2 * k] = 9.0f + float(k);
  }
  truss::SINIT_STATIK2(STATIK, DESIGN, 1.5f, 2.0f);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(STATIK.NODE_X[2 * k], -7.0f - float(k)) << "node " << 2 * k + 1;
    EXPECT_EQ(STATIK.NODE_Y[2 * k], 9.0f + float(k)) << "node " << 2 * k + 1;
  }
}

}  // namespace
