// The pure models of a run: the beam evaluation, and the truss set-up,
// analysis and bar sizing, on the example designs.
#include <benchmark/benchmark.h>

#include "beam/beam_model.hpp"
#include "truss/analysis.hpp"
#include "truss/statik.hpp"

namespace {

void BM_BeamModel(benchmark::State& state) {
  const float HEIGHT[beam::SEGMENTS] = {60.0f, 55.0f, 50.0f, 45.0f, 40.0f};
  const float WIDTH[beam::SEGMENTS] = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
  float VOLUME = 0.0f;
  float CONSTRAINTS[beam::NUM_CONSTRAINTS];
  for (auto _ : state) {
    benchmark::DoNotOptimize(HEIGHT);
    benchmark::DoNotOptimize(WIDTH);
    beam::EVALUATE_BEAM(HEIGHT, WIDTH, beam::STANDARD_BEAM, VOLUME, CONSTRAINTS);
    benchmark::DoNotOptimize(VOLUME);
    benchmark::DoNotOptimize(CONSTRAINTS);
  }
}
BENCHMARK(BM_BeamModel);

// One evaluation as the truss program makes it: set-up, then the analysis,
// which sizes every bar twice and sums the weight.
void BM_TrussAnalysisWithSizing(benchmark::State& state) {
  const float DESIGN[truss::DESIGN_SIZE] = {6.5f,    0.30f,   5.5f,    0.42f,   4.5f,    0.54f,   3.5f,
                                            0.66f,   2.5f,    0.78f,   1.5f,    0.90f,   -5000.0f, -5000.0f,
                                            -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f};
  const float PANEL_LENGTH = 1.0f;
  const float TRUSS_HEIGHT = 1.0f;
  float WEIGHT, MINDIST, MAXDIST;
  float ANGLES[6], FORCES[truss::NUM_BARS], RADII[truss::NUM_BARS], LENGTHS[truss::NUM_BARS];
  for (auto _ : state) {
    benchmark::DoNotOptimize(DESIGN);
    truss::SINIT_STATIK2(DESIGN, PANEL_LENGTH, TRUSS_HEIGHT);
    truss::SMAIN_STATIK2(DESIGN, WEIGHT, PANEL_LENGTH, TRUSS_HEIGHT, ANGLES, MINDIST, MAXDIST, FORCES, RADII,
                         LENGTHS);
    benchmark::DoNotOptimize(WEIGHT);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrussAnalysisWithSizing);

}  // namespace
