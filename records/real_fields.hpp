#pragma once
// The real fields of the writers as kinds known when the program is compiled:
// the free-form real, and Fw.d of a given width and number of decimals. A
// writer's policy for real fields (EachFieldRendered here, RememberedFields)
// is made for one kind; its fields render through the kind's short path
// inline, Fw.d with the width and decimals as constants.
#include <cstddef>

#include "records/fixed_field_short.hpp"
#include "records/free_real_short.hpp"
#include "records/render.hpp"

namespace structural::records {

// The free-form real field: the characters of render_free_real.
struct FreeRealField {
  static constexpr std::size_t WIDTH = FREE_REAL_WIDTH;
  static void render(char* out, float value) { free_real::render(out, value); }
};

// Fw.d known when compiled: the characters of render_fixed in this field.
template <int W, int D>
struct FixedFieldOf {
  static constexpr FixedField FIELD{W, D};  // checked when compiled
  static constexpr std::size_t WIDTH = W;
  static void render(char* out, float value) {
    if (!fixed::render_short(out, W, D, value)) fixed::render_general(out, W, D, value);
  }
};

// The policy that renders every field of its kind anew.
template <class Kind = FreeRealField>
struct EachFieldRendered {
  using Field = Kind;
  void render(char* out, float value) const { Field::render(out, value); }
};

}  // namespace structural::records
