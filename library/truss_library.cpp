// The truss model's library entry points: one design through the model
// (truss/truss_model.cpp) and then its soundness (the batch form is in
// truss_batch.cpp, so that a program that evaluates one design links no
// thread code).
#include <structural/truss.hpp>

#include "library/evaluate_one.hpp"
#include "library/fp_environment.hpp"
#include "library/truss_soundness.hpp"
#include "truss/truss_model.hpp"

namespace structural::truss {

Result detail::evaluate_one(const Design& design) noexcept {
  Result r = evaluate_model(design);
  add_soundness(design, r);
  return r;
}

Result evaluate(const Design& design) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return detail::evaluate_one(design);
}

}  // namespace structural::truss
