// fill_plot_points: the plot path of trussplot.out.
#include "truss/plot_path.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>

#include <structural/truss.hpp>

namespace truss = structural::truss::detail;

namespace {

using structural::truss::Point;
using Nodes = std::array<Point, 6>;
using Outline = std::array<Point, 28>;

// The truss node a plot point stands for, from its coordinates alone:
// design node i at (x, -y) of its factors, chord nodes at (7 - n, 0), the
// second wall node at (0, -1).
int node_at(Point p, const Nodes& nodes) {
  // Exact comparison works because the expected y is the same float with its sign turned. Index i
  // gives the odd node numbers 3 to 13. This test comes first, so a design node lying on a chord
  // position would be reported as the design node.
  for (int i = 0; i < 6; ++i)
    if (p.x == nodes[i].x && p.y == -nodes[i].y) return 2 * (i + 1) + 1;
  if (p.x == 0.0f && p.y == -1.0f) return 15;
  const int chord[8] = {1, 2, 4, 6, 8, 10, 12, 14};
  for (int n = 0; n < 8; ++n)
    if (p.x == static_cast<float>(7 - n) && p.y == 0.0f) return chord[n];
  // No node has number 0, so it marks a point off the truss.
  return 0;
}

// Nodes 3 and 15 join three bars each and the other nodes two or four, so a path using each bar
// once must run between these two. 28 points give 27 steps, one for each bar.
TEST(PlotPath, RunsAlongEveryBarExactlyOnce) {
  const Nodes nodes = {{{6.4f, 0.25f}, {5.3f, 0.4f}, {4.6f, 0.55f}, {3.45f, 0.6f}, {2.55f, 0.75f}, {1.35f, 0.9f}}};
  Outline outline;
  truss::fill_plot_points(nodes, outline);

  std::set<std::pair<int, int>> bars;
  for (const auto& ends : structural::truss::BARS) bars.insert({std::min(ends[0], ends[1]), std::max(ends[0], ends[1])});
  // Guards against duplicate bars, which the set would merge and so hide.
  ASSERT_EQ(bars.size(), 27u);

  std::set<std::pair<int, int>> walked;
  for (int k = 0; k + 1 < 28; ++k) {
    int a = node_at(outline[k], nodes);
    int b = node_at(outline[k + 1], nodes);
    ASSERT_NE(a, 0) << "point " << k + 1;
    ASSERT_NE(b, 0) << "point " << k + 2;
    // The smaller node goes first, since the path may run along a bar in either direction.
    auto bar = std::make_pair(std::min(a, b), std::max(a, b));
    EXPECT_TRUE(bars.count(bar)) << "points " << k + 1 << " and " << k + 2 << " join no bar";
    EXPECT_TRUE(walked.insert(bar).second) << "bar " << a << "-" << b << " walked twice";
  }
  EXPECT_EQ(walked, bars);
}

TEST(PlotPath, MirrorsDesignNodesAndGivesNegativeZero) {
  const Nodes nodes = {{{6.5f, 0.0f}, {5.5f, 0.5f}, {4.5f, 0.5f}, {3.5f, 0.5f}, {2.5f, 0.5f}, {1.5f, 0.5f}}};
  Outline outline;
  truss::fill_plot_points(nodes, outline);
  EXPECT_EQ(outline[0].x, 6.5f);
  // -0 compares equal to 0, so only the sign bit shows that y was negated.
  EXPECT_TRUE(std::signbit(outline[0].y));  // -0
  EXPECT_EQ(outline[0].y, 0.0f);
  EXPECT_EQ(outline[4].y, -0.5f);
  EXPECT_EQ(outline[24].x, 0.0f);
  EXPECT_EQ(outline[24].y, -1.0f);
  EXPECT_EQ(outline[27].y, -1.0f);
}

}  // namespace
