// Soundness of a truss result (library/truss_soundness.hpp), one result.
#include "library/truss_soundness.hpp"

namespace structural::truss::detail {

namespace {

// Node n's coordinates (1-based), widened.
struct NodeX {
  const std::array<Point, NODES>& nodes;
  // Widening comes before any subtraction, so coordinate differences are formed in double
  // precision.
  double operator()(int n) const { return double(nodes[n - 1].x); }
};
struct NodeY {
  const std::array<Point, NODES>& nodes;
  double operator()(int n) const { return double(nodes[n - 1].y); }
};

}  // namespace

bool conditions_hold(const std::array<Point, NODES>& nodes) noexcept {
  // A NaN coordinate fails every comparison it enters, so such a shape yields false.
  return shape_conditions<float>(NodeX{nodes}, NodeY{nodes});
}

void add_soundness(const Design& design, Result& r) noexcept {
  // Forces, node positions, guards and weight must already be filled in r, since all are read
  // here.
  const Soundness<float> s = soundness<float>(
      NodeX{r.node_positions}, NodeY{r.node_positions}, [&](int b) { return r.forces[b]; },
      [&](int m) { return design.loads[m]; }, r.guards, r.weight);
  // NaN if a force is NaN, infinity if all forces are zero but a load stays unbalanced; sound is
  // false for both.
  r.equilibrium_residual = s.equilibrium_residual;
  r.sound = s.sound;
}

}  // namespace structural::truss::detail
