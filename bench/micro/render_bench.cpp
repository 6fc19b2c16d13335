// Field renderings as the result files use them: (F15.6) for the beam
// results, the free-form real for the truss results, each as the field known
// when compiled that the writers lay out. Each iteration renders one value,
// taken in turn from values of the example runs' magnitudes.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "records/real_fields.hpp"
#include "records/render.hpp"

namespace records = structural::records;

namespace {

constexpr float BEAM_RESULTS[] = {75000.0f, -0.0079365f, 0.2142857f, -1.0f, -0.8333333f, -0.9642857f, 0.025f};
constexpr float TRUSS_RESULTS[] = {62.02232f, 30.96378f, -5000.0f, 0.01585882f, 1.000000f,
                                   -27041.62f, 0.5000000f, 1.802776f, 0.0f, 14142.14f};

template <std::size_t N>
float next_value(const float (&values)[N], std::size_t& i) {
  float v = values[i];
  i = i + 1 == N ? 0 : i + 1;
  return v;
}

void BM_RenderFixed_F15_6(benchmark::State& state) {
  char field[15];
  std::size_t i = 0;
  for (auto _ : state) {
    records::FixedFieldOf<15, 6>::render(field, next_value(BEAM_RESULTS, i));
    benchmark::DoNotOptimize(field);
  }
}
BENCHMARK(BM_RenderFixed_F15_6);

void BM_RenderFreeReal(benchmark::State& state) {
  char field[records::FREE_REAL_WIDTH];
  std::size_t i = 0;
  for (auto _ : state) {
    records::FreeRealField::render(field, next_value(TRUSS_RESULTS, i));
    benchmark::DoNotOptimize(field);
  }
}
BENCHMARK(BM_RenderFreeReal);

}  // namespace
