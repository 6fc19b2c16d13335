// Integer fields (Iw and the free-form integer) and text fields (A, Aw).
#include <cstring>

#include "records/render.hpp"
#include "records/render_digits.hpp"

namespace structural::records {
namespace {

using namespace digits;

// Iw for every value and field.
[[gnu::noinline]] void render_integer_general(char* out, int width, std::int32_t value) {
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  int n = count(magnitude);
  if (n + (value < 0 ? 1 : 0) > width) {
    fill(out, width, '*');
    return;
  }
  blank_field(out, width);
  last_digits(out + width, magnitude, n);
  if (value < 0) out[width - n - 1] = '-';
}

}  // namespace

void render_integer(char* out, int width, std::int32_t value) {
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  if (width >= 9 && width <= 16 && magnitude < 100) {
    // One or two digits (counts, numbers of bars and nodes): blanks, then
    // the digits from the table of pairs and the sign before them.
    put8(out, BLANK_WORD);
    put8(out + width - 8, BLANK_WORD);
    char* end = out + width;
    std::memcpy(end - 2, PAIRS + 2 * magnitude, 2);
    int n = 2;
    if (magnitude < 10) {
      end[-2] = ' ';
      n = 1;
    }
    if (value < 0) end[-1 - n] = '-';
    return;
  }
  if (width >= 9 && width <= 16 && magnitude < 10000000) {
    // Up to seven digits and a sign: blanks, then the number in the field's
    // last eight bytes.
    int n = count(magnitude);
    std::uint64_t last = digits_after_blanks(magnitude, n);
    if (value < 0) last += std::uint64_t('-' - ' ') << (8 * (7 - n));
    put8(out, BLANK_WORD);
    put8(out + width - 8, last);
    return;
  }
  render_integer_general(out, width, value);
}

std::size_t render_text(char* out, int width, std::string_view text) {
  if (width < 0) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    return text.size();
  }
  std::size_t w = static_cast<std::size_t>(width);
  if (w >= text.size()) {
    std::memset(out, ' ', w - text.size());
    if (!text.empty()) std::memcpy(out + (w - text.size()), text.data(), text.size());
  } else {
    std::memcpy(out, text.data(), w);
  }
  return w;
}

}  // namespace structural::records
