// The truss model's library entry points: one design set up in its own block
// and analysed (the batch form is in truss_batch.cpp, so that a program that
// evaluates one design links no thread code).
#include <structural/truss.hpp>

#include "library/evaluate_one.hpp"
#include "library/fp_environment.hpp"
#include "library/truss_soundness.hpp"
#include "truss/analysis.hpp"
#include "truss/plot_path.hpp"
#include "truss/statik.hpp"

namespace structural::truss {
static_assert(detail::NUM_NODES == NODES && detail::NUM_BARS == BARS_COUNT &&
              detail::DESIGN_NODES == DESIGN_NODES_COUNT && detail::NUM_LOADS == LOADS &&
              detail::PLOT_POINTS == OUTLINE_POINTS);

Result detail::evaluate_model(const Design& design) noexcept {
  float DESIGN[detail::DESIGN_SIZE];
  float NODEX[DESIGN_NODES_COUNT];
  float NODEY[DESIGN_NODES_COUNT];
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
    NODEX[k] = DESIGN[2 * k] = design.nodes[k].x;
    NODEY[k] = DESIGN[2 * k + 1] = design.nodes[k].y;
  }
  for (int m = 0; m < LOADS; ++m) DESIGN[2 * DESIGN_NODES_COUNT + m] = design.loads[m];

  // Every design gets a fresh block, zero as the program's is at its start.
  detail::StatikBlock STATIK{};
  detail::SINIT_STATIK2(STATIK, DESIGN, design.panel_length, design.height);

  Result r;
  detail::AnalysisNotes notes;
  detail::SMAIN_STATIK2(STATIK, DESIGN, r.weight, design.panel_length, design.height, r.angles, r.min_length,
                         r.max_length, r.forces, r.radii, r.lengths, r.inner_radii, r.bar_weights, notes);
  for (int b = 0; b < BARS_COUNT; ++b) r.kinds[b] = notes.TUBE[b] ? BarKind::tube : BarKind::rod;
  for (int n = 0; n < NODES; ++n) r.node_positions[n] = {STATIK.NODE_X[n], STATIK.NODE_Y[n]};

  float PLOTX[OUTLINE_POINTS];
  float PLOTY[OUTLINE_POINTS];
  detail::fill_plot_points(NODEX, NODEY, PLOTX, PLOTY);
  for (int k = 0; k < OUTLINE_POINTS; ++k) r.outline[k] = {PLOTX[k], PLOTY[k]};

  r.guards = notes.GUARDS;
  r.reference_radius = notes.REFERENCE_RADIUS;
  return r;
}

Result detail::evaluate_one(const Design& design) noexcept {
  Result r = evaluate_model(design);
  add_soundness(design, r);
  return r;
}

Result detail::evaluate_for_files(const Design& design) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return evaluate_model(design);
}

Result evaluate(const Design& design) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return detail::evaluate_one(design);
}

}  // namespace structural::truss
