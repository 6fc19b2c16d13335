#pragma once
// The dual numbers the models' derivatives are carried in: Eigen's
// forward-mode AutoDiffScalar over a fixed number N of design values, and
// the moves between it and the public Derivatives structs.
#include <array>
#include <cstddef>
#include <Eigen/Core>

// A dual number's negation is its partials' sign bits flipped, as the scalar
// negation flips a double's: Eigen's AVX packets would subtract from zero
// instead, which gives +0 for the partial -0 and so other bits than the same
// negation in SSE2 or scalar code. Declared before the first use of the
// negation of double vectors, as every file that carries the models'
// derivatives includes this header first of Eigen's.
namespace Eigen::internal {
template <>
struct scalar_opposite_op<double> {
  EIGEN_STRONG_INLINE double operator()(const double& a) const { return -a; }
  template <typename Packet>
  EIGEN_STRONG_INLINE Packet packetOp(const Packet& a) const {
    return pxor(a, pset1<Packet>(-0.0));
  }
};
}  // namespace Eigen::internal

#include <unsupported/Eigen/AutoDiff>

namespace structural::detail {

template <int N>
using Dual = Eigen::AutoDiffScalar<Eigen::Matrix<double, N, 1>>;

// Design value `index` itself: its value and the unit partial.
template <int N>
Dual<N> variable(double value, int index) {
  return Dual<N>(value, N, index);
}

// The value and the partials of x, into a result's members.
// A dual number may carry more partials than a result keeps (see
// truss_derivatives.cpp): the first N.
template <int M, std::size_t N>
  requires(M >= int(N))
void split(const Dual<M>& x, double& value, std::array<double, N>& partials) {
  value = x.value();
  for (std::size_t j = 0; j < N; ++j) partials[j] = x.derivatives()[Eigen::Index(j)];
}

}  // namespace structural::detail
