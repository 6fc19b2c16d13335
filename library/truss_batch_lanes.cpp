// The truss's designs in groups of LANES, one design per lane of a
// FloatPack: the forces through the model's one template
// (truss/analysis_formulas.hpp, its branches as selects of each lane), then
// for each design the sizing, angles, outline and soundness of the float
// instance on that lane's forces and lengths.
#include "library/truss_batch_lanes.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "library/evaluate_one.hpp"
#include "library/pack.hpp"
#include "library/truss_soundness.hpp"
#include "truss/analysis_formulas.hpp"
#include "truss/plot_path.hpp"

namespace structural::truss::detail {
// A pack's guards: one flag word per lane.
template <>
struct guard_flags<structural::detail::pack::FloatPack> {
  using type = structural::detail::pack::Flags;
};

namespace STRUCTURAL_LANES_TARGET {

// Whether any value of a result is a NaN: its float members, every one
// (all but the guards, kinds and soundness), tested by their bits.
static bool holds_nan(const Result& r) {
  const auto nan_in = [](const float* x, std::size_t n) {
    std::uint32_t any = 0;
    for (std::size_t k = 0; k < n; ++k) any |= (std::bit_cast<std::uint32_t>(x[k]) & 0x7fffffffu) > 0x7f800000u;
    return any != 0;
  };
  static_assert(offsetof(Result, guards) - offsetof(Result, weight) ==
                sizeof(float) * (1 + ANGLES_COUNT + 2 + 3 * BARS_COUNT + 2 * NODES + 2 * OUTLINE_POINTS));
  static_assert(offsetof(Result, equilibrium_residual) - offsetof(Result, reference_radius) ==
                sizeof(float) * (1 + 2 * BARS_COUNT));
  return nan_in(&r.weight, 1 + ANGLES_COUNT + 2 + 3 * BARS_COUNT + 2 * NODES + 2 * OUTLINE_POINTS) ||
         nan_in(&r.reference_radius, 1 + 2 * BARS_COUNT);
}

// Designs [begin, end) into results, LANES at a time. Where two NaNs meet in
// an operation the one the result carries depends on the operand order the
// compiler chose for the single form (and a negation makes a second NaN of
// the default one), so a design with a NaN among its values, or one whose
// result holds a NaN, is evaluated again by the single form; so are the
// designs of a last short group. Without a NaN anywhere, each lane makes the
// single form's operations on the same values and gives its bits.
[[gnu::flatten]] void evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin, std::size_t end) {
  using structural::detail::pack::FloatMask;
  using structural::detail::pack::FloatPack;
  using structural::detail::pack::LANES;
  std::size_t i = begin;
  for (; i + LANES <= end; i += LANES) {
    // Lane l of each value from design i + l.
    const auto gather = [&](auto value) {
      structural::detail::pack::Floats v{};
      for (int l = 0; l < LANES; ++l) v[l] = value(designs[i + l]);
      return FloatPack(v);
    };
    BasicDesign<FloatPack> design;
    FloatMask nan{};
    for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
      design.nodes[k].x = gather([k](const Design& one) { return one.nodes[k].x; });
      design.nodes[k].y = gather([k](const Design& one) { return one.nodes[k].y; });
    }
    design.panel_length = gather([](const Design& one) { return one.panel_length; });
    design.height = gather([](const Design& one) { return one.height; });
    for (int m = 0; m < LOADS; ++m) design.loads[m] = gather([m](const Design& one) { return one.loads[m]; });
    for (int k = 0; k < DESIGN_NODES_COUNT; ++k)
      nan |= nan_lanes(design.nodes[k].x) | nan_lanes(design.nodes[k].y);
    nan |= nan_lanes(design.panel_length) | nan_lanes(design.height);
    for (int m = 0; m < LOADS; ++m) nan |= nan_lanes(design.loads[m]);

    BasicStatikBlock<FloatPack> STATIK{};
    sinit_statik(STATIK, design);
    FloatPack lengths[BARS_COUNT];
    analysis::place_design_nodes(STATIK, design, design.panel_length, design.height);
    analysis::Analysis<FloatPack> a(STATIK, std::span<FloatPack, BARS_COUNT>(lengths));
    // The phases of smain_statik up to the forces, in its order.
    {
      using namespace analysis;
      const FloatPack& PL = design.panel_length;
      for (int m = 1; m <= LOADS; ++m) a.load_table[m - 1] = d(STATIK.NODE_LOADS[m - 1]);
      for (int v = 0; v <= NUM_PANELS; ++v) a.arm_table[v] = double(v) * d(PL);
      bar_geometry(a);
      tip_forces(a, PL);
      panel_forces<1>(a, PL);
      panel_forces<2>(a, PL);
      panel_forces<3>(a, PL);
      panel_forces<4>(a, PL);
      panel_forces<5>(a, PL);
      panel_forces<6>(a, PL);
      wall_post_force(a);
    }

    for (int l = 0; l < LANES; ++l) {
      const Design& one = designs[i + l];
      Result& r = results[i + l];
      if (nan[l] != 0) {
        r = evaluate_one(one);
        continue;
      }
      StatikBlock block;
      for (int n = 0; n < NODES; ++n) {
        block.NODE_X[n] = STATIK.NODE_X[n].v[l];
        block.NODE_Y[n] = STATIK.NODE_Y[n].v[l];
      }
      for (int m = 0; m < LOADS; ++m) block.NODE_LOADS[m] = STATIK.NODE_LOADS[m].v[l];
      for (int b = 0; b < BARS_COUNT; ++b) r.lengths[b] = lengths[b].v[l];
      analysis::Analysis<float> f(block, r.lengths);
      for (int b = 0; b < BARS_COUNT; ++b) f.force_table[b] = a.force_table[b].v[l];
      f.guards = a.guards[l];
      // The rest of smain_statik, in the float instance on this lane.
      analysis::sizing_passes(f, r);
      analysis::bar_angles(f, r.angles);
      analysis::length_extremes(f, r.min_length, r.max_length);
      for (int b = 0; b < BARS_COUNT; ++b) r.forces[b] = f.force_table[b];
      for (int n = 0; n < NODES; ++n) r.node_positions[n] = {block.NODE_X[n], block.NODE_Y[n]};
      r.guards = f.guards;
      fill_plot_points(one.nodes, r.outline);
      if (holds_nan(r)) {
        r = evaluate_one(one);
        continue;
      }
      add_soundness(one, r);
    }
  }
  for (; i < end; ++i) results[i] = evaluate_one(designs[i]);
}

}  // namespace STRUCTURAL_LANES_TARGET
}  // namespace structural::truss::detail
