// The beam model's batch form: the designs in groups of several, one per
// lane of a vector register, through the model's own template (every lane
// the single form's bits), the batch shared out among the threads in chunks.
#include <structural/beam.hpp>

#include "library/batch.hpp"
#include "library/beam_batch_lanes.hpp"
#include "library/lanes_target.hpp"

namespace structural::beam {

void evaluate(std::span<const Design> designs, std::span<Result> results, unsigned threads) {
  structural::detail::check_sizes("structural::beam::evaluate", designs.size(), results.size());
  structural::detail::for_each_chunk(designs.size(), threads, structural::detail::ItemCost{50.0},
                                     [&](std::size_t begin, std::size_t end) {
                                       detail::evaluate_in_lanes(designs.data(), results.data(), begin, end);
                                     });
}

void detail::evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin, std::size_t end) {
  structural::detail::lanes_function(&baseline::evaluate_in_lanes,
                                     STRUCTURAL_LANES_AVX2_OR_NULL(avx2::evaluate_in_lanes))(designs, results, begin,
                                                                                             end);
}

}  // namespace structural::beam
