// One design through the whole truss model, as latticemass evaluates it and
// as the library's entry points begin.
#include "truss/truss_model.hpp"

#include "truss/analysis.hpp"
#include "truss/plot_path.hpp"
#include "truss/statik.hpp"

namespace structural::truss::detail {

Result evaluate_model(const Design& design) noexcept {
  // Every design gets a fresh block, zero as the program's is at its start.
  StatikBlock STATIK{};
  SINIT_STATIK2(STATIK, design);
  Result r;
  SMAIN_STATIK2(STATIK, design, r);
  fill_plot_points(design.nodes, r.outline);
  return r;
}

}  // namespace structural::truss::detail
