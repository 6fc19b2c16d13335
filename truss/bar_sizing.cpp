// Sizing of the bars as solid rods or thin-walled tubes, and their weights.
#include "truss/bar_sizing.hpp"

#include <cmath>
#include <cstddef>

#include "truss/tube_iteration.hpp"

namespace structural::truss::detail {

namespace {

// The tubes' iteration one pair at a time (truss/tube_iteration.hpp).
using tubes::Lanes;

// size_bar for each of the bars (at most BARS_COUNT): every bar's checks
// first; a bar whose buckling check asks for a tube waits for its tube
// iteration, and the waiting tubes then go two at a time, in bar order.
void size_each_bar(std::span<const float> FORCES, std::span<const float> LENGTHS, std::span<BarSize> sizes) {
  std::size_t tubes = 0;
  std::size_t tube_bar[BARS_COUNT];
  StressCheck<float> tube_stress[BARS_COUNT];
  float tube_g[BARS_COUNT];
  for (std::size_t b = 0; b < FORCES.size(); ++b) {
    const float F = FORCES[b];
    const float L = LENGTHS[b];
    if (F < 0.0f) {
      sizes[b] = BarSize{true, tension_radius(F), true};
      continue;
    }
    const StressCheck<float> stress = stress_check<float>(F);
    const float g = buckling_power(F, L);
    if (g <= sizing::T4) {
      sizes[b] = governing_size<float>(stress, true, buckling_rod_radius(g), true);
      continue;
    }
    tube_bar[tubes] = b;
    tube_stress[tubes] = stress;
    tube_g[tubes] = g;
    ++tubes;
  }
  float tube_radii[BARS_COUNT];
  bool tube_settled[BARS_COUNT];
  tube_radii_for_buckling({tube_g, tubes}, {tube_radii, tubes}, {tube_settled, tubes});
  for (std::size_t t = 0; t < tubes; ++t) {
    sizes[tube_bar[t]] = governing_size<float>(tube_stress[t], false, tube_radii[t], tube_settled[t]);
  }
}

}  // namespace

void tube_radii_for_buckling(std::span<const float> g, std::span<float> radii, std::span<bool> settled) {
  const std::size_t n = g.size();
  for (std::size_t i = 0; i < n; i += 2) {
    // An odd last tube fills both lanes.
    const std::size_t j = (i + 1 < n) ? i + 1 : i;
    const Lanes pair[1] = {Lanes{g[i], g[j]}};
    Lanes a[1];
    int lanes;
    tubes::radii_in_pairs<1>(pair, a, lanes);
    radii[i] = static_cast<float>(a[0][0]);
    settled[i] = (lanes & 1) != 0;
    radii[j] = static_cast<float>(a[0][1]);
    settled[j] = (lanes & 2) != 0;
  }
}

BarSize size_bar(const float& FORCE, const float& LENGTH) {
  BarSize size;
  size_each_bar({&FORCE, 1}, {&LENGTH, 1}, {&size, 1});
  return size;
}

void size_bars(std::span<const float, BARS_COUNT> FORCES, std::span<const float, BARS_COUNT> LENGTHS,
               std::span<BarSize, BARS_COUNT> sizes) {
  size_each_bar(FORCES, LENGTHS, sizes);
}

}  // namespace structural::truss::detail
