#pragma once
// The batch form of the library's evaluations: designs[i] into results[i],
// the work cut into one contiguous slice per thread. Each design is
// evaluated by the same function as the single form, so the thread count
// changes nothing but the time.
#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

#include "library/fp_environment.hpp"
#include "library/worker_pool.hpp"

namespace structural::detail {

// The thread count a batch of `designs` runs on: 0 asks for one per core; no
// more threads than designs.
inline unsigned batch_threads(unsigned threads, std::size_t designs) {
  if (threads == 0) threads = cores();
  if (designs < threads) threads = static_cast<unsigned>(std::max<std::size_t>(designs, 1));
  return threads;
}

// Runs item(i) for every i = 0 .. n-1, the items cut into one contiguous
// slice per thread, each slice in the standard floating-point environment.
template <class Item>
void for_each_in_slices(const char* caller, std::size_t n, unsigned threads, Item item) {
  const unsigned count = batch_threads(threads, n);
  auto slice = [&](unsigned t) {
    const std::size_t begin = n * t / count;
    const std::size_t end = n * (t + 1) / count;
    StandardFloatingPoint environment;
    for (std::size_t i = begin; i < end; ++i) item(i);
  };
  using Slice = decltype(slice);
  run_slices(caller, count, [](void* context, unsigned t) { (*static_cast<Slice*>(context))(t); }, &slice);
}

template <class Design, class Result, class Evaluate>
void evaluate_batch(const char* caller, std::span<const Design> designs, std::span<Result> results,
                    unsigned threads, Evaluate evaluate) {
  if (designs.size() != results.size()) {
    throw std::invalid_argument(std::string(caller) + ": " + std::to_string(designs.size()) + " designs but " +
                                std::to_string(results.size()) + " results");
  }
  for_each_in_slices(caller, designs.size(), threads, [&](std::size_t i) { results[i] = evaluate(designs[i]); });
}

}  // namespace structural::detail
