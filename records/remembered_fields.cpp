#include "records/remembered_fields.hpp"

namespace records {

const RememberedFields::Slot& RememberedFields::fill(unsigned slot, float value) {
  Slot& s = slots_[slot];
  if (decimals_ < 0) render_free_real(s.text, value);
  else render_fixed(s.text, FixedField(width_, decimals_), value);
  s.bits = std::bit_cast<std::uint32_t>(value);
  filled_ |= 1u << slot;
  return s;
}

}  // namespace records
