// Evaluates a batch of beam and truss designs through the installed library
// and prints a few results. With --bits it prints every value of every
// result as its bit pattern instead, so that two builds can be compared.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <structural/beam.hpp>
#include <structural/truss.hpp>
#include <vector>

namespace {

// The designs are formed from whole numbers and powers of two only, so that
// they are the same whatever floating-point flags this program is built with;
// the results then come from the library alone.

// A family of beams: tapering heights, one width, at 64 scales.
std::vector<structural::beam::Design> beams() {
  std::vector<structural::beam::Design> designs;
  for (int i = 0; i < 64; ++i) {
    structural::beam::Design d;
    for (int k = 0; k < structural::beam::SEGMENTS; ++k) {
      d.heights[k] = static_cast<float>((60 - 5 * k) * (16 + i)) / 32.0f;
      d.widths[k] = static_cast<float>(3 * (16 + i)) / 32.0f;
    }
    designs.push_back(d);
  }
  return designs;
}

// A family of trusses: the shaped chord raised panel by panel, 64 heights.
std::vector<structural::truss::Design> trusses() {
  std::vector<structural::truss::Design> designs;
  for (int i = 0; i < 64; ++i) {
    structural::truss::Design d;
    for (int k = 0; k < structural::truss::DESIGN_NODES_COUNT; ++k) {
      d.nodes[k] = {static_cast<float>(13 - 2 * k) / 2.0f, static_cast<float>((30 + 12 * k) * (32 + i)) / 8192.0f};
    }
    d.panel_length = 1.0f;
    d.height = 1.0f;
    d.loads.fill(-5000.0f);
    designs.push_back(d);
  }
  return designs;
}

void print_bits(const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) std::printf("%08x%c", std::bit_cast<std::uint32_t>(values[i]), i + 1 < count ? ' ' : '\n');
}

}  // namespace

int main(int argc, char** argv) {
  const bool bits = argc > 1 && std::strcmp(argv[1], "--bits") == 0;

  const auto beam_designs = beams();
  std::vector<structural::beam::Result> beam_results(beam_designs.size());
  structural::beam::evaluate(beam_designs, beam_results, 0);  // one thread per core

  const auto truss_designs = trusses();
  std::vector<structural::truss::Result> truss_results(truss_designs.size());
  structural::truss::evaluate(truss_designs, truss_results, 0);

  if (bits) {
    for (const auto& r : beam_results) {
      print_bits(&r.volume, 1);
      print_bits(r.constraints.data(), r.constraints.size());
    }
    for (const auto& r : truss_results) {
      const float scalars[] = {r.weight, r.min_length, r.max_length, r.reference_radius};
      print_bits(scalars, 4);
      print_bits(r.angles.data(), r.angles.size());
      print_bits(r.forces.data(), r.forces.size());
      print_bits(r.radii.data(), r.radii.size());
      print_bits(r.lengths.data(), r.lengths.size());
      print_bits(&r.node_positions[0].x, 2 * r.node_positions.size());
      print_bits(&r.outline[0].x, 2 * r.outline.size());
      std::printf("%08x\n", static_cast<unsigned>(r.guards));
    }
    return 0;
  }

  // The lightest beam that meets all 21 constraints.
  int best = -1;
  for (std::size_t i = 0; i < beam_results.size(); ++i) {
    bool feasible = true;
    for (float c : beam_results[i].constraints) feasible = feasible && c <= 0.0f;
    if (feasible && (best < 0 || beam_results[i].volume < beam_results[static_cast<std::size_t>(best)].volume)) best = static_cast<int>(i);
  }
  if (best >= 0) {
    const auto& d = beam_designs[static_cast<std::size_t>(best)];
    std::printf("lightest feasible beam: design %d, volume %.1f, heights %.2f..%.2f, width %.3f\n", best,
                beam_results[static_cast<std::size_t>(best)].volume, d.heights[0], d.heights[4], d.widths[0]);
  }

  // The lightest truss of the family, and how its bars were sized.
  std::size_t lightest = 0;
  for (std::size_t i = 1; i < truss_results.size(); ++i)
    if (truss_results[i].weight < truss_results[lightest].weight) lightest = i;
  const auto& r = truss_results[lightest];
  int tubes = 0;
  for (auto kind : r.kinds) tubes += kind == structural::truss::BarKind::tube;
  std::printf("lightest truss: design %zu, weight %.3f kg, %d tubes, bars %.4f to %.4f m, guards %s\n", lightest,
              r.weight, tubes, r.min_length, r.max_length, r.guards == 0 ? "none" : "acted");
  for (int b = 0; b < 3; ++b) {
    std::printf("  bar %2d (nodes %2d-%2d): force %10.1f N, radius %.5f m\n", b + 1, structural::truss::BARS[b][0],
                structural::truss::BARS[b][1], r.forces[b], r.radii[b]);
  }
  return 0;
}
