/*
 * Renders a real into the caller's buffer first, then hands those finished characters to keep with
 * their slot.
 */
#include "records/remembered_fields.hpp"

namespace records {

void RememberedFields::fill_free_real(char* out, unsigned slot, float value) {
  render_free_real(out, value);
  keep(out, slot, value);
}

void RememberedFields::fill_fixed(char* out, unsigned slot, float value) {
  // Width and decimals come from the object, not the caller.
  render_fixed(out, FixedField(width_, decimals_), value);
  keep(out, slot, value);
}

}  // namespace records
