// The truss's double-precision instance with its first derivatives: the
// model's one template (truss/analysis_formulas.hpp) over forward-mode dual
// numbers of the 21 design values, whose value part is the double instance.
// A tube's inner radius is the root of its buckling equation solved in double
// precision, its partials those of the equation at the root.
#include <structural/truss.hpp>

#include "library/batch.hpp"
#include "library/dual.hpp"
#include "library/fp_environment.hpp"
#include "truss/analysis_formulas.hpp"
#include "truss/statik.hpp"

namespace structural::truss {
namespace {

using Dual = structural::detail::Dual<DESIGN_VALUES>;
using structural::detail::split;

// The design value `index` of weight.inp's order.
Dual value(double v, int index) { return structural::detail::variable<DESIGN_VALUES>(v, index); }

Derivatives derivatives_one(const DesignD& design) noexcept {
  Dual DESIGN[detail::DESIGN_SIZE];
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
    DESIGN[2 * k] = value(design.nodes[k].x, 2 * k);
    DESIGN[2 * k + 1] = value(design.nodes[k].y, 2 * k + 1);
  }
  for (int m = 0; m < LOADS; ++m) DESIGN[2 * DESIGN_NODES_COUNT + m] = value(design.loads[m], 14 + m);
  const Dual panel_length = value(design.panel_length, 12);
  const Dual height = value(design.height, 13);

  detail::BasicStatikBlock<Dual> STATIK{};
  detail::sinit_statik<Dual>(STATIK, DESIGN, panel_length, height);
  Dual weight, angles[ANGLES_COUNT], min_length, max_length;
  Dual forces[BARS_COUNT], radii[BARS_COUNT], lengths[BARS_COUNT], inner_radii[BARS_COUNT], bar_weights[BARS_COUNT];
  detail::BasicAnalysisNotes<Dual> notes;
  detail::smain_statik<Dual>(STATIK, DESIGN, weight, panel_length, height, angles, min_length, max_length, forces, radii,
                       lengths, inner_radii, bar_weights, notes);

  Derivatives r;
  split(weight, r.weight, r.d_weight);
  for (int j = 0; j < ANGLES_COUNT; ++j) split(angles[j], r.angles[j], r.d_angles[j]);
  split(min_length, r.min_length, r.d_min_length);
  split(max_length, r.max_length, r.d_max_length);
  for (int b = 0; b < BARS_COUNT; ++b) {
    split(forces[b], r.forces[b], r.d_forces[b]);
    split(radii[b], r.radii[b], r.d_radii[b]);
    split(lengths[b], r.lengths[b], r.d_lengths[b]);
  }
  r.guards = notes.GUARDS;
  return r;
}

}  // namespace

Derivatives derivatives(const DesignD& design) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return derivatives_one(design);
}

void derivatives(std::span<const DesignD> designs, std::span<Derivatives> results, unsigned threads) {
  structural::detail::evaluate_batch("structural::truss::derivatives", designs, results, threads, derivatives_one);
}

}  // namespace structural::truss
