#include "records/remembered_fields.hpp"

namespace records {

void RememberedFields::fill(char* out, unsigned slot, float value) {
  if (decimals_ < 0) render_free_real(out, value);
  else render_fixed(out, FixedField(width_, decimals_), value);
  keys_[slot] = std::bit_cast<std::uint32_t>(value);
  std::memcpy(texts_[slot], out, 8);
  std::memcpy(texts_[slot] + width_ - 8, out + width_ - 8, 8);
}

}  // namespace records
