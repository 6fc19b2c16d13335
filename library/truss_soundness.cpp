// Soundness of a truss result: the four shape conditions under which the
// analysis's moment formulas are the truss's statics, and the nodal force
// balance of the forces it computed. Everything in double precision from the
// single-precision node positions, forces and loads, each value converted
// explicitly, in a fixed order: the same bits on every build.
#include "library/truss_soundness.hpp"

#include <cmath>
#include <limits>

namespace structural::truss::detail {

namespace {

double x_of(const std::array<Point, NODES>& nodes, int n) { return double(nodes[n - 1].x); }
double y_of(const std::array<Point, NODES>& nodes, int n) { return double(nodes[n - 1].y); }

// Twice the signed area of triangle (a, b, c) and the sum of its squared
// sides: positive when c lies to the left of a -> b.
void triangle(const std::array<Point, NODES>& nodes, int a, int b, int c, double& cross, double& squares) {
  const double abx = x_of(nodes, b) - x_of(nodes, a), aby = y_of(nodes, b) - y_of(nodes, a);
  const double acx = x_of(nodes, c) - x_of(nodes, a), acy = y_of(nodes, c) - y_of(nodes, a);
  const double bcx = acx - abx, bcy = acy - aby;
  cross = abx * acy - aby * acx;
  squares = (abx * abx + aby * aby) + (acx * acx + acy * acy) + (bcx * bcx + bcy * bcy);
}

}  // namespace

bool conditions_hold(const std::array<Point, NODES>& nodes) noexcept {
  bool hold = true;
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
    const int node = DESIGN_NODES[k];
    const int next = k + 1 < DESIGN_NODES_COUNT ? DESIGN_NODES[k + 1] : ROLLER_NODE;
    hold = hold && y_of(nodes, node) > 0.0 && x_of(nodes, node) - x_of(nodes, next) > 0.0;
  }
  double cross, squares;
  triangle(nodes, 2, 1, 3, cross, squares);
  hold = hold && cross > 0.0;
  for (int k = 1; hold && k <= DESIGN_NODES_COUNT; ++k) {
    triangle(nodes, 2 * k, 2 * k + 1, 2 * k + 3, cross, squares);
    hold = cross > 0.0;
  }
  return hold;
}

void add_soundness(const Design& design, Result& r) noexcept {
  // The force each bar puts on its ends, positive in compression: it pushes
  // its first end away from its second and the second away from the first.
  double fx[NODES] = {}, fy[NODES] = {};
  double largest = 0.0;
  bool nan = false;
  for (int b = 0; b < BARS_COUNT; ++b) {
    const int i = BARS[b][0] - 1, j = BARS[b][1] - 1;
    const double dx = double(r.node_positions[i].x) - double(r.node_positions[j].x);
    const double dy = double(r.node_positions[i].y) - double(r.node_positions[j].y);
    const double length = std::sqrt(dx * dx + dy * dy);
    const double force = double(r.forces[b]);
    nan = nan || std::isnan(force);
    if (std::fabs(force) > largest) largest = std::fabs(force);
    if (length > 0.0) {
      const double along = force / length;
      const double px = along * dx, py = along * dy;
      fx[i] += px;
      fy[i] += py;
      fx[j] -= px;
      fy[j] -= py;
    }
  }
  for (int m = 0; m < LOADS; ++m) fy[LOADED_NODES[m] - 1] += double(design.loads[m]);
  // The supports take what is left at node 14 and the x part at node 15.
  // Squared, so that only the largest takes a root.
  double imbalance = 0.0;
  for (int n = 1; n <= NODES; ++n) {
    double left = 0.0;
    if (n == ROLLER_NODE) {
      left = fy[n - 1] * fy[n - 1];
    } else if (n != PINNED_NODE) {
      left = fx[n - 1] * fx[n - 1] + fy[n - 1] * fy[n - 1];
    }
    nan = nan || std::isnan(left);
    if (left > imbalance) imbalance = left;
  }
  imbalance = std::sqrt(imbalance);
  if (nan) {
    r.equilibrium_residual = std::numeric_limits<float>::quiet_NaN();
  } else if (largest > 0.0) {
    r.equilibrium_residual = static_cast<float>(imbalance / largest);
  } else {
    r.equilibrium_residual = imbalance > 0.0 ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  // vertical_angle and tube_unsettled replace no value the statics use; the
  // others put a fixed value in place of a lever arm, an area or a length.
  constexpr std::uint32_t replacing = tip_on_chord | lever_floor | area_floor | length_floor;
  // The residual's bound is false for NaN and infinity too.
  r.sound = (r.guards & replacing) == 0 && std::isfinite(r.weight) && r.equilibrium_residual <= SOUND_RESIDUAL &&
            conditions_hold(r.node_positions);
}

}  // namespace structural::truss::detail
