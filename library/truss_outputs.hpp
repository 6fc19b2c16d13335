#pragma once
// What smain_statik fills for one design, over a scalar type T: the truss's
// derivatives carry it in dual numbers of the 21 design values, the truss
// problem's Jacobian in dual numbers of its 12 node factors.
#include <array>
#include <cstdint>
#include <structural/truss.hpp>

namespace structural::truss::detail {

template <class T>
struct Outputs {
  T weight;
  std::array<T, ANGLES_COUNT> angles;
  T min_length, max_length;
  std::array<T, BARS_COUNT> forces, radii, lengths, inner_radii, bar_weights;
  std::array<BasicPoint<T>, NODES> node_positions;
  std::array<BarKind, BARS_COUNT> kinds;
  T reference_radius;
  std::uint32_t guards;
};

}  // namespace structural::truss::detail
