#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include <structural/truss.hpp>

#include "truss/plot_path.hpp"

namespace truss = structural::truss::detail;

namespace {

// The truss node a plot point stands for, from its coordinates alone:
// design node i at (NODEX(i), -NODEY(i)), chord nodes at (7 - n, 0), the
// second wall node at (0, -1).
int node_at(float x, float y, const float (&NODEX)[6], const float (&NODEY)[6]) {
  for (int i = 0; i < 6; ++i)
    if (x == NODEX[i] && y == -NODEY[i]) return 2 * (i + 1) + 1;
  if (x == 0.0f && y == -1.0f) return 15;
  const int chord[8] = {1, 2, 4, 6, 8, 10, 12, 14};
  for (int n = 0; n < 8; ++n)
    if (x == static_cast<float>(7 - n) && y == 0.0f) return chord[n];
  return 0;
}

TEST(PlotPath, RunsAlongEveryBarExactlyOnce) {
  const float NODEX[6] = {6.4f, 5.3f, 4.6f, 3.45f, 2.55f, 1.35f};
  const float NODEY[6] = {0.25f, 0.4f, 0.55f, 0.6f, 0.75f, 0.9f};
  float PLOTX[28];
  float PLOTY[28];
  truss::fill_plot_points(NODEX, NODEY, PLOTX, PLOTY);

  std::set<std::pair<int, int>> bars;
  for (const auto& ends : structural::truss::BARS) bars.insert({std::min(ends[0], ends[1]), std::max(ends[0], ends[1])});
  ASSERT_EQ(bars.size(), 27u);

  std::set<std::pair<int, int>> walked;
  for (int k = 0; k + 1 < 28; ++k) {
    int a = node_at(PLOTX[k], PLOTY[k], NODEX, NODEY);
    int b = node_at(PLOTX[k + 1], PLOTY[k + 1], NODEX, NODEY);
    ASSERT_NE(a, 0) << "point " << k + 1;
    ASSERT_NE(b, 0) << "point " << k + 2;
    auto bar = std::make_pair(std::min(a, b), std::max(a, b));
    EXPECT_TRUE(bars.count(bar)) << "points " << k + 1 << " and " << k + 2 << " join no bar";
    EXPECT_TRUE(walked.insert(bar).second) << "bar " << a << "-" << b << " walked twice";
  }
  EXPECT_EQ(walked, bars);
}

TEST(PlotPath, MirrorsDesignNodesAndGivesNegativeZero) {
  const float NODEX[6] = {6.5f, 5.5f, 4.5f, 3.5f, 2.5f, 1.5f};
  const float NODEY[6] = {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  float PLOTX[28];
  float PLOTY[28];
  truss::fill_plot_points(NODEX, NODEY, PLOTX, PLOTY);
  EXPECT_EQ(PLOTX[0], 6.5f);
  EXPECT_TRUE(std::signbit(PLOTY[0]));  // -0
  EXPECT_EQ(PLOTY[0], 0.0f);
  EXPECT_EQ(PLOTY[4], -0.5f);
  EXPECT_EQ(PLOTX[24], 0.0f);
  EXPECT_EQ(PLOTY[24], -1.0f);
  EXPECT_EQ(PLOTY[27], -1.0f);
}

}  // namespace
