// The beam model's batch form: every design through the single form's
// evaluation, the batch shared out among the threads in chunks.
#include <structural/beam.hpp>

#include "library/batch.hpp"
#include "library/evaluate_one.hpp"

namespace structural::beam {

void evaluate(std::span<const Design> designs, std::span<Result> results, unsigned threads) {
  structural::detail::evaluate_batch("structural::beam::evaluate", designs, results, threads,
                                      structural::detail::ItemCost{50.0}, detail::evaluate_one);
}

}  // namespace structural::beam
