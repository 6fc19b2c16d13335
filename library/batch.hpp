#pragma once
// The batch form of the library's evaluations: designs[i] into results[i],
// shared out in chunks among the threads as they go. Each design is
// evaluated by the same function as the single form, so the thread count
// changes nothing but the time.
#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

#include <structural/threads.hpp>

#include "library/fp_environment.hpp"
#include "library/worker_pool.hpp"

namespace structural::detail {

// What one item of a batch costs one thread, in nanoseconds, measured on
// x86-64 (bench/run); the threads and chunks of a batch are sized from it.
struct ItemCost {
  double nanoseconds;
};

// The work below which another thread does not pay for its wake (tens of
// microseconds on a busy virtual machine), and the work of one chunk: small
// enough that the threads end together, large enough that taking a chunk
// from the shared counter costs nothing measurable.
inline constexpr double THREAD_NANOSECONDS = 100'000.0;
inline constexpr double CHUNK_NANOSECONDS = 25'000.0;

// The thread count a batch of `items` runs on: 0 asks for one per core; no
// more threads than the work pays for, and one for a batch too small to
// gain from any other.
inline unsigned batch_threads(unsigned threads, std::size_t items, ItemCost cost) {
  if (threads == 0) threads = cores();
  const double worth = static_cast<double>(items) * cost.nanoseconds / THREAD_NANOSECONDS;
  if (worth < static_cast<double>(threads)) threads = static_cast<unsigned>(std::max(worth, 1.0));
  return threads;
}

// Items a chunk of a batch of `items` on `threads` threads holds: about
// CHUNK_NANOSECONDS of work, and at least eight chunks a thread.
inline std::size_t batch_chunk(unsigned threads, std::size_t items, ItemCost cost) {
  const auto by_cost = static_cast<std::size_t>(std::max(CHUNK_NANOSECONDS / cost.nanoseconds, 1.0));
  return std::clamp<std::size_t>(items / (std::size_t{8} * threads), 1, by_cost);
}

// Runs chunk(begin, end) over the items [0, n) of a batch on up to `threads`
// threads, each chunk in the standard floating-point environment.
template <class Chunk>
void for_each_chunk(std::size_t n, unsigned threads, ItemCost cost, Chunk chunk) {
  const unsigned count = batch_threads(threads, n, cost);
  auto run = [&](std::size_t begin, std::size_t end) {
    StandardFloatingPoint environment;
    chunk(begin, end);
  };
  using Run = decltype(run);
  run_chunks(count, n, batch_chunk(count, n, cost),
             [](void* context, std::size_t begin, std::size_t end) { (*static_cast<Run*>(context))(begin, end); },
             &run);
}

// Runs item(i) for every i = 0 .. n-1 on up to `threads` threads.
template <class Item>
void for_each_in_slices(const char*, std::size_t n, unsigned threads, Item item, ItemCost cost = {2000.0}) {
  for_each_chunk(n, threads, cost, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) item(i);
  });
}

inline void check_sizes(const char* caller, std::size_t designs, std::size_t results) {
  if (designs != results) {
    throw std::invalid_argument(std::string(caller) + ": " + std::to_string(designs) + " designs but " +
                                std::to_string(results) + " results");
  }
}

template <class Design, class Result, class Evaluate>
void evaluate_batch(const char* caller, std::span<const Design> designs, std::span<Result> results,
                    unsigned threads, ItemCost cost, Evaluate evaluate) {
  check_sizes(caller, designs.size(), results.size());
  for_each_in_slices(caller, designs.size(), threads, [&](std::size_t i) { results[i] = evaluate(designs[i]); },
                     cost);
}

}  // namespace structural::detail
