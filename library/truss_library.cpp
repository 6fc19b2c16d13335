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

Result detail::evaluate_model(const Design& design) noexcept {
  // Every design gets a fresh block, zero as the program's is at its start.
  StatikBlock STATIK{};
  SINIT_STATIK2(STATIK, design);
  Result r;
  SMAIN_STATIK2(STATIK, design, r);
  fill_plot_points(design.nodes, r.outline);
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
