// The truss's designs in groups of LANES, one design per lane of a
// FloatPack: the whole model through its one template
// (truss/analysis_formulas.hpp, its branches as selects of each lane): the
// forces, the sizing (the tubes' iterations of every lane and bar together,
// truss/tube_iteration.hpp), the angles (each lane's arc tangent the scalar
// call), the length extremes and the soundness; then each design's result
// from its lane, and its outline.
#include "library/truss_batch_lanes.hpp"

#include <cstddef>
#include <cstdint>

#include "library/evaluate_one.hpp"
#include "library/pack_math.hpp"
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

// What the sizing, the angles and the length extremes make of the designs
// in the lanes: the members of Result they fill, each over the pack, and
// the mask of each bar's rods for its kind.
struct LaneSizing {
  structural::detail::pack::FloatPack radii[BARS_COUNT];
  structural::detail::pack::FloatPack inner_radii[BARS_COUNT];
  structural::detail::pack::FloatPack bar_weights[BARS_COUNT];
  structural::detail::pack::FloatMask rods[BARS_COUNT];
  structural::detail::pack::FloatPack weight;
  structural::detail::pack::FloatPack reference_radius;
  std::array<structural::detail::pack::FloatPack, ANGLES_COUNT> angles;
  structural::detail::pack::FloatPack min_length;
  structural::detail::pack::FloatPack max_length;
};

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

    // The rest of smain_statik, in its order, and the soundness.
    LaneSizing sized;
    analysis::sizing_passes(a, sized);
    analysis::bar_angles(a, sized.angles);
    analysis::length_extremes(a, sized.min_length, sized.max_length);
    const auto x = [&](int n) { return d(STATIK.NODE_X[n - 1]); };
    const auto y = [&](int n) { return d(STATIK.NODE_Y[n - 1]); };
    const Soundness<FloatPack> soundness_of = soundness<FloatPack>(
        x, y, [&](int b) { return a.force_table[b]; }, [&](int m) { return design.loads[m]; }, a.guards,
        sized.weight);

    // Whether a lane's result holds a NaN: any of its float members but the
    // outline, which holds the design's nodes and fixed points alone.
    FloatMask result_nan = nan_lanes(sized.weight) | nan_lanes(sized.reference_radius) |
                           nan_lanes(sized.min_length) | nan_lanes(sized.max_length);
    for (const FloatPack& angle : sized.angles) result_nan |= nan_lanes(angle);
    for (int b = 0; b < BARS_COUNT; ++b) {
      result_nan |= nan_lanes(a.force_table[b]) | nan_lanes(sized.radii[b]) | nan_lanes(lengths[b]) |
                    nan_lanes(sized.inner_radii[b]) | nan_lanes(sized.bar_weights[b]);
    }
    for (int n = 0; n < NODES; ++n) result_nan |= nan_lanes(STATIK.NODE_X[n]) | nan_lanes(STATIK.NODE_Y[n]);
    nan |= result_nan;

    for (int l = 0; l < LANES; ++l) {
      const Design& one = designs[i + l];
      Result& r = results[i + l];
      if (nan[l] != 0) {
        r = evaluate_one(one);
        continue;
      }
      r.weight = sized.weight.v[l];
      for (int j = 0; j < ANGLES_COUNT; ++j) r.angles[j] = sized.angles[j].v[l];
      r.min_length = sized.min_length.v[l];
      r.max_length = sized.max_length.v[l];
      for (int b = 0; b < BARS_COUNT; ++b) {
        r.forces[b] = a.force_table[b].v[l];
        r.radii[b] = sized.radii[b].v[l];
        r.lengths[b] = lengths[b].v[l];
        r.kinds[b] = sized.rods[b][l] != 0 ? BarKind::rod : BarKind::tube;
        r.inner_radii[b] = sized.inner_radii[b].v[l];
        r.bar_weights[b] = sized.bar_weights[b].v[l];
      }
      for (int n = 0; n < NODES; ++n) r.node_positions[n] = {STATIK.NODE_X[n].v[l], STATIK.NODE_Y[n].v[l]};
      fill_plot_points(one.nodes, r.outline);
      r.guards = a.guards[l];
      r.reference_radius = sized.reference_radius.v[l];
      r.equilibrium_residual = soundness_of.equilibrium_residual.v[l];
      r.sound = soundness_of.sound[l] != 0;
    }
  }
  for (; i < end; ++i) results[i] = evaluate_one(designs[i]);
}

}  // namespace STRUCTURAL_LANES_TARGET
}  // namespace structural::truss::detail
