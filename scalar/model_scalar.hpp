#pragma once
// The scalar type a model's arithmetic is written over. Each model is one
// template over T:
//   float   the programs' and evaluate()'s instance: every formula evaluated
//           in double from single-precision operands and rounded once where
//           its result is stored, as the programs define the model;
//   double  the smooth twin of the same formulas in the same order, with no
//           rounding to single precision anywhere;
//   a dual number (value and partial derivatives carried together), whose
//           value is the double instance's and whose partials are that
//           function's, by the chain rule through the same operations.
// A formula widens each operand with d() and rounds its result with
// stored<T>(); only the float instance changes a value at either point.
#include <cmath>
#include <type_traits>

namespace structural::detail {

// An operand as the formulas take it: a float widened exactly to double,
// any other scalar as it is.
inline double d(float x) { return static_cast<double>(x); }
inline double d(double x) { return x; }
template <class X>
  requires(!std::is_arithmetic_v<X>)
inline const X& d(const X& x) {
  return x;
}

// A formula's result as T stores it: rounded to single precision for float,
// kept as it is otherwise.
template <class T, class X>
inline T stored(X x) {
  if constexpr (std::is_same_v<T, float>)
    return static_cast<float>(x);
  else
    return T(x);
}

// Whether T stores single precision: float, and a pack of float lanes
// (library/pack.hpp) that evaluates several float instances at once.
template <class T>
struct single_storage : std::is_same<T, float> {};

// The operations on the masks of a pack of lanes (library/pack_math.hpp),
// whose vector types name no namespace for lookup to find them in:
// mask_ops<T>::flags_where, ::narrowed, ::any and ::every.
template <class T>
struct mask_ops;

// The type of values made of the model's constants alone: float in the float
// instances (rounded as the programs round them), double in the others (a
// dual number would only carry zero partials for them).
template <class T>
using Constant = std::conditional_t<single_storage<T>::value, float, double>;

// The type a formula's operands are widened to: double for float, T itself
// otherwise (a pack of float lanes names its lanes of double).
template <class T>
struct wide_type : std::conditional<std::is_same_v<T, float>, double, T> {};
template <class T>
using Wide = typename wide_type<T>::type;

// a + b and a * b, in double, with a as the first operand. Where both are
// NaN, x86-64 arithmetic passes on its first operand's NaN, sign and payload
// included; left to itself the compiler puts either operand of a commutative
// operation first, by its own numbering of the values, which shifts with any
// change to the code around it. The float instance pins the order with these
// where its results show it; elsewhere they add and multiply.
inline double first_nan_sum(double a, double b) {
#if defined(__x86_64__) && defined(__SSE2__)
  asm("addsd %1, %0" : "+x"(a) : "xm"(b));
  return a;
#else
  return a + b;
#endif
}
inline double first_nan_product(double a, double b) {
#if defined(__x86_64__) && defined(__SSE2__)
  asm("mulsd %1, %0" : "+x"(a) : "xm"(b));
  return a;
#else
  return a * b;
#endif
}

// A scalar as a function hands it on: by value for float and double, by
// reference for a dual number (which carries its partials).
template <class T>
using Value = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;

// The value of a scalar of any instance: itself for float and double, the
// value part of a dual number.
inline double value_of(double x) { return x; }
template <class X>
  requires(!std::is_arithmetic_v<X>)
inline double value_of(const X& x) {
  return x.value();
}

// The arc tangent of a widened operand: std::atan for double, the chain rule
// for a dual number (whose library has no arc tangent of its own).
inline double atan_of(double x) { return std::atan(x); }
template <class X>
  requires(!std::is_arithmetic_v<X>)
inline X atan_of(const X& x) {
  const double v = x.value();
  X r = x / (1.0 + v * v);
  r.value() = std::atan(v);
  return r;
}

}  // namespace structural::detail
