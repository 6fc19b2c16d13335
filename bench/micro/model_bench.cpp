// The models through the library: the beam and the truss (set-up, analysis
// and sizing) on the example designs, one design at a time and in batches of
// 10^5 designs at one thread and at one per core.
#include <benchmark/benchmark.h>

#include <structural/beam.hpp>
#include <structural/beam_problem.hpp>
#include <structural/structural.h>
#include <structural/truss.hpp>
#include <structural/truss_problem.hpp>
#include <array>
#include <random>
#include <span>
#include <vector>

#include "beam/beam_model.hpp"
#include "truss/analysis.hpp"
#include "truss/statik.hpp"

namespace beam = structural::beam::detail;
namespace truss = structural::truss::detail;

namespace {

const structural::beam::Design BEAM = {{60.0f, 55.0f, 50.0f, 45.0f, 40.0f}, {3.0f, 3.0f, 3.0f, 3.0f, 3.0f}};

const structural::truss::Design TRUSS = {
    {{{6.5f, 0.30f}, {5.5f, 0.42f}, {4.5f, 0.54f}, {3.5f, 0.66f}, {2.5f, 0.78f}, {1.5f, 0.90f}}},
    1.0f,
    1.0f,
    {-5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f}};

// The model routines alone, as the programs called them before the library.
void BM_BeamRoutine(benchmark::State& state) {
  const float HEIGHT[structural::beam::SEGMENTS] = {60.0f, 55.0f, 50.0f, 45.0f, 40.0f};
  const float WIDTH[structural::beam::SEGMENTS] = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
  float VOLUME = 0.0f;
  float CONSTRAINTS[structural::beam::CONSTRAINTS];
  for (auto _ : state) {
    benchmark::DoNotOptimize(HEIGHT);
    benchmark::DoNotOptimize(WIDTH);
    beam::EVALUATE_BEAM(HEIGHT, WIDTH, beam::STANDARD_BEAM, VOLUME, CONSTRAINTS);
    benchmark::DoNotOptimize(VOLUME);
    benchmark::DoNotOptimize(CONSTRAINTS);
  }
}
BENCHMARK(BM_BeamRoutine);

void BM_TrussRoutines(benchmark::State& state) {
  structural::truss::Result result;
  truss::StatikBlock STATIK{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(TRUSS);
    truss::SINIT_STATIK2(STATIK, TRUSS);
    truss::SMAIN_STATIK2(STATIK, TRUSS, result);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrussRoutines);

// One design through the library's single form.
void BM_BeamModel(benchmark::State& state) {
  structural::beam::Design design = BEAM;
  for (auto _ : state) {
    benchmark::DoNotOptimize(design);
    structural::beam::Result r = structural::beam::evaluate(design);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BeamModel);

// One design through the C interface (libstructural.so).
void BM_BeamModelC(benchmark::State& state) {
  structural_beam_design design = {{60.0f, 55.0f, 50.0f, 45.0f, 40.0f}, {3.0f, 3.0f, 3.0f, 3.0f, 3.0f}};
  structural_beam_result r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(design);
    benchmark::DoNotOptimize(structural_beam_evaluate(&design, &r));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BeamModelC);

// The double-precision instance and its derivatives through the library's
// single form.
void BM_BeamDerivatives(benchmark::State& state) {
  structural::beam::DesignD design = BEAM;
  for (auto _ : state) {
    benchmark::DoNotOptimize(design);
    structural::beam::Derivatives r = structural::beam::derivatives(design);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BeamDerivatives);

void BM_TrussAnalysisWithSizing(benchmark::State& state) {
  structural::truss::Design design = TRUSS;
  for (auto _ : state) {
    benchmark::DoNotOptimize(design);
    structural::truss::Result r = structural::truss::evaluate(design);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TrussAnalysisWithSizing);

void BM_TrussModelC(benchmark::State& state) {
  structural_truss_design design = {
      {{6.5f, 0.30f}, {5.5f, 0.42f}, {4.5f, 0.54f}, {3.5f, 0.66f}, {2.5f, 0.78f}, {1.5f, 0.90f}},
      1.0f,
      1.0f,
      {-5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f}};
  structural_truss_result r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(design);
    benchmark::DoNotOptimize(structural_truss_evaluate(&design, &r));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TrussModelC);

void BM_TrussDerivatives(benchmark::State& state) {
  structural::truss::DesignD design = TRUSS;
  for (auto _ : state) {
    benchmark::DoNotOptimize(design);
    structural::truss::Derivatives r = structural::truss::derivatives(design);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TrussDerivatives);

// The truss problem's values and Jacobian at the example's vector: what a
// gradient optimiser asks for at each step.
void BM_TrussProblemDerivatives(benchmark::State& state) {
  namespace problem = structural::truss::problem;
  const problem::Settings settings;
  std::array<double, problem::VARIABLES> x;
  for (int k = 0; k < structural::truss::DESIGN_NODES_COUNT; ++k) {
    x[2 * k] = TRUSS.nodes[k].x;
    x[2 * k + 1] = TRUSS.nodes[k].y;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    problem::Derivatives r = problem::derivatives(settings, x);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TrussProblemDerivatives);

constexpr std::size_t BATCH = 100000;

// Designs that differ a little, so that no two evaluations are the same.
std::vector<structural::beam::Design> beam_batch() {
  std::vector<structural::beam::Design> designs(BATCH, BEAM);
  for (std::size_t i = 0; i < BATCH; ++i) designs[i].heights[i % 5] += 0.001f * float(i % 1000);
  return designs;
}

std::vector<structural::truss::Design> truss_batch() {
  std::vector<structural::truss::Design> designs(BATCH, TRUSS);
  for (std::size_t i = 0; i < BATCH; ++i) designs[i].nodes[i % 6].y += 0.0001f * float(i % 1000);
  return designs;
}

// state.range(0): threads, 0 for one per core. Time per design is the
// reported time over 10^5.
void BM_BeamBatch(benchmark::State& state) {
  const auto designs = beam_batch();
  std::vector<structural::beam::Result> results(BATCH);
  for (auto _ : state) {
    structural::beam::evaluate(designs, results, static_cast<unsigned>(state.range(0)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * BATCH));
}
BENCHMARK(BM_BeamBatch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first state.range(0) designs of the batch (in cache), one thread:
// the batch form, and the single form called in a loop over the same
// designs. Their ratio is what the batch's lanes gain.
void BM_BeamBatchOneThread(benchmark::State& state) {
  auto designs = beam_batch();
  designs.resize(static_cast<std::size_t>(state.range(0)));
  std::vector<structural::beam::Result> results(designs.size());
  for (auto _ : state) {
    structural::beam::evaluate(designs, results, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * designs.size()));
}
BENCHMARK(BM_BeamBatchOneThread)->Arg(1000);

// The single form in a loop over the first state.range(0) designs of a
// batch: what the batch on one thread is measured against.
template <class Design, class Evaluate>
void single_form_loop(benchmark::State& state, std::vector<Design> designs, Evaluate evaluate) {
  designs.resize(static_cast<std::size_t>(state.range(0)));
  std::vector<decltype(evaluate(designs[0]))> results(designs.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < designs.size(); ++i) results[i] = evaluate(designs[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * designs.size()));
}

void BM_BeamSingleFormLoop(benchmark::State& state) {
  single_form_loop(state, beam_batch(),
                   [](const structural::beam::Design& d) { return structural::beam::evaluate(d); });
}
BENCHMARK(BM_BeamSingleFormLoop)->Arg(1000);

// state.range(1): designs, the first of the 10^5 (480: a generation of a
// population optimiser, where waking the threads weighs most).
void BM_TrussBatch(benchmark::State& state) {
  auto designs = truss_batch();
  designs.resize(static_cast<std::size_t>(state.range(1)));
  std::vector<structural::truss::Result> results(designs.size());
  for (auto _ : state) {
    structural::truss::evaluate(designs, results, static_cast<unsigned>(state.range(0)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * designs.size()));
}
BENCHMARK(BM_TrussBatch)
    ->Args({1, BATCH})
    ->Args({0, BATCH})
    ->Args({1, 480})
    ->Args({0, 480})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The single form in a loop over the same designs as BM_TrussBatch.
void BM_TrussSingleLoop(benchmark::State& state) {
  single_form_loop(state, truss_batch(),
                   [](const structural::truss::Design& d) { return structural::truss::evaluate(d); });
}
BENCHMARK(BM_TrussSingleLoop)->Arg(BATCH)->Arg(480)->Unit(benchmark::kMillisecond)->UseRealTime();

// state.range(1): designs, the first of the 10^5 (100: results that stay in
// the caches; 10^5: 190 MB of results, streamed to memory).
void BM_BeamDerivativesBatch(benchmark::State& state) {
  std::vector<structural::beam::DesignD> designs;
  for (const structural::beam::Design& d : beam_batch()) designs.push_back(d);
  designs.resize(static_cast<std::size_t>(state.range(1)));
  std::vector<structural::beam::Derivatives> results(designs.size());
  for (auto _ : state) {
    structural::beam::derivatives(designs, results, static_cast<unsigned>(state.range(0)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * designs.size()));
}
BENCHMARK(BM_BeamDerivativesBatch)
    ->Args({1, BATCH})
    ->Args({0, BATCH})
    ->Args({1, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The problems' batches: state.range(1) vectors drawn in each problem's
// box, at state.range(0) threads (0: one per core), and the single form in a
// loop over the same vectors (state.range(0) = -1), what the batch on one
// thread is measured against.
template <class Box>
std::vector<double> problem_vectors(const Box& lower, const Box& upper, std::size_t n) {
  std::mt19937 rng(26);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> x;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < lower.size(); ++j) x.push_back(lower[j] + unit(rng) * (upper[j] - lower[j]));
  return x;
}

// One problem's row: its vectors x of `variables` each, single(i, one)
// evaluating vector i alone and batch(values, threads) all of them.
template <class Values, class Single, class Batch>
void problem_batch_row(benchmark::State& state, std::size_t variables, const std::vector<double>& x, Single single,
                       Batch batch) {
  const std::size_t n = x.size() / variables;
  std::vector<Values> values(n);
  for (auto _ : state) {
    if (state.range(0) < 0) {
      for (std::size_t i = 0; i < n; ++i) values[i] = single(std::span<const double>(&x[i * variables], variables));
    } else {
      batch(values, static_cast<unsigned>(state.range(0)));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_BeamProblemBatch(benchmark::State& state) {
  namespace problem = structural::beam::problem;
  const std::vector<double> x =
      problem_vectors(problem::LOWER, problem::UPPER, static_cast<std::size_t>(state.range(1)));
  problem_batch_row<problem::Values>(
      state, problem::VARIABLES, x,
      [](std::span<const double> one) { return problem::evaluate(one.first<problem::VARIABLES>()); },
      [&](std::vector<problem::Values>& values, unsigned threads) { problem::evaluate(x, values, threads); });
}
BENCHMARK(BM_BeamProblemBatch)->Args({-1, 1000})->Args({1, 1000})->Args({0, 1000})->UseRealTime();

void BM_TrussProblemBatch(benchmark::State& state) {
  namespace problem = structural::truss::problem;
  const problem::Settings settings;
  const std::vector<double> x =
      problem_vectors(settings.lower, settings.upper, static_cast<std::size_t>(state.range(1)));
  problem_batch_row<problem::Values>(
      state, problem::VARIABLES, x,
      [&](std::span<const double> one) { return problem::evaluate(settings, one.first<problem::VARIABLES>()); },
      [&](std::vector<problem::Values>& values, unsigned threads) {
        problem::evaluate(settings, x, values, threads);
      });
}
BENCHMARK(BM_TrussProblemBatch)
    ->Args({-1, 480})
    ->Args({1, 480})
    ->Args({0, 480})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
