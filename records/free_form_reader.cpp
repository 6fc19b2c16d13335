#include "records/free_form_reader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/io_failure.hpp"
#include "records/number_conversion.hpp"
#include "records/number_scan.hpp"

// The general walk of a free-form read (see free_form_walk.hpp for the two
// walks): the scanner finds each next value over blanks, commas, line ends
// and repeat counts, and the value is put into the item.

namespace structural::records::free_form_detail {
namespace {

// One value as found in the input, before conversion to an item's kind.
struct Value {
  bool quoted = false;
  std::string_view text;  // the characters of the value (quotes removed)
};

// A repeat count "r*": r, and whether a value follows directly (else the r
// values are null).
struct Repeat {
  std::uint64_t count = 0;  // 0: no repeat count
  bool has_value = false;
};

class Scanner {
 public:
  Scanner(RecordFile& file, const Position& position) : file_(file), position_(position) {}

  // Moves to what stands for the next item: the start of a value, a null
  // value or a slash, over as many records as it takes.
  int find_value(Place& place) {
    while ((place = find_place<false>(position_)) == Place::RecordEnd) {
      if (int failure = next_record()) return failure;  // the end of a record acts as a blank
    }
    return 0;
  }

  // Takes the value at the current position: a quoted text (which may go on
  // over the end of a record) or a run of characters up to a separator. A
  // repeat count "r*" is taken instead, and the value after it by
  // take_single_value.
  int take_value(Value& v, Repeat& repeat) {
    if (!is_quote(*position_.at)) {
      if (const char* star = repeat_count_star<false>(position_.at, position_.end))
        return take_repeat_count(star, repeat);
    }
    return take_single_value(v);
  }

  // A plain number at the current position that ends at a separator or the
  // end of the record: scanned into number, and the position moved past it.
  // False (and nothing moved) for every other value.
  bool take_plain_number(ScannedNumber& number) {
    const char* const stop = plain_number_end<false>(position_.at, position_.end, number);
    if (stop == nullptr) return false;
    position_.at = stop;
    position_.after_value = true;
    return true;
  }

  // A quoted text or a run of characters up to a separator, never a repeat
  // count: the value at the current position, or the one after "r*".
  int take_single_value(Value& v) {
    const char* const start = position_.at;
    if (is_quote(*start)) return take_quoted(v);
    position_.at = text_end<false>(start, position_.end);
    position_.after_value = true;
    v = Value{false, std::string_view(start, static_cast<std::size_t>(position_.at - start))};
    return 0;
  }

  // Keeps a copy of a value for the items of a repeat count, since the
  // record it stands in may be left behind.
  Value keep(const Value& v) {
    if (!kept_ || v.text.data() != kept_->data()) kept_.emplace(v.text);
    return Value{v.quoted, *kept_};
  }

 private:
  int next_record() {
    const Outcome<InputRecord> r = file_.read_record();
    position_.at = r.value.text.data();
    position_.end = position_.at + r.value.text.size();
    return r.failure;
  }

  // r of "r*", the digits from the current position up to the asterisk.
  int take_repeat_count(const char* star, Repeat& repeat) {
    constexpr std::uint64_t LIMIT = 1ULL << 40;  // more than any read's items
    std::uint64_t r = 0;
    for (const char* k = position_.at; k != star; ++k) {
      if (r < LIMIT) r = r * 10 + static_cast<std::uint64_t>(*k - '0');
    }
    if (r == 0) return failure::SYNTAX_ERROR;
    const char* const at = position_.at = star + 1;
    repeat.count = r;
    repeat.has_value = at != position_.end && !ends_value(*at);
    if (!repeat.has_value) position_.after_value = true;  // r null values, then their separator
    return 0;
  }

  int take_quoted(Value& v) {
    const char delimiter = *position_.at++;
    position_.after_value = true;
    if (!quoted_) quoted_.emplace();
    std::string& quoted = *quoted_;
    quoted.clear();
    for (;;) {
      const char*& at = position_.at;
      if (at == position_.end) {
        if (int failure = next_record()) return failure;  // the line end is not part of the value
        continue;
      }
      const char d = *at++;
      if (d == delimiter) {
        if (at != position_.end && *at == delimiter) {
          ++at;  // a doubled delimiter stands for one
        } else {
          break;
        }
      }
      if (quoted.size() == MAX_TEXT) return failure::SYNTAX_ERROR;
      quoted.push_back(d);
    }
    v = Value{true, quoted};
    return 0;
  }

  RecordFile& file_;
  Position position_;  // in the current record
  // Made only when a quoted text or a repeat count occurs.
  std::optional<std::string> quoted_;
  std::optional<std::string> kept_;
};

// A text cut or filled up with blanks to the item's length.
int assign_text(const ReadItem& item, const Value& v) {
  if (v.text.size() > MAX_TEXT) return failure::SYNTAX_ERROR;
  put_text(item, v.text);
  return 0;
}

// A scanned number converted to a numeric item's kind and put into it.
[[gnu::always_inline]] inline int assign_number(const ReadItem& item, const ScannedNumber& number) {
  if (item.kind() == ItemKind::Integer) {
    const Outcome<std::int32_t> c = convert_integer(number);
    if (c.failure == 0) item.integer_target() = c.value;
    return c.failure;
  }
  const Outcome<float> c = convert_real(number);
  if (c.failure == 0) item.real_target() = c.value;
  return c.failure;
}

// Puts a value into an item: a text as it is, a number scanned into its
// parts and converted to the item's kind.
int assign(const ReadItem& item, const Value& v) {
  if (item.kind() == ItemKind::Text) return assign_text(item, v);
  if (v.quoted) return failure::SYNTAX_ERROR;
  ScannedNumber number;
  if (int failure = scan_number(v.text, number)) return failure;
  return assign_number(item, number);
}

}  // namespace

int walk_generally(RecordFile& file, const char* at, const char* end, bool after_value,
                   std::span<const ReadItem> items) {
  Scanner scanner(file, Position{at, end, after_value});
  std::uint64_t repeats_left = 0;
  bool repeat_is_null = false;
  Value repeated;
  for (const ReadItem& item : items) {
    if (repeats_left > 0) {
      --repeats_left;
      if (!repeat_is_null) {
        if (int failure = assign(item, repeated)) return failure;
      }
      continue;
    }
    Place place;
    if (int failure = scanner.find_value(place)) return failure;
    if (place == Place::Slash) return 0;  // a slash ends the read
    if (place == Place::Null) continue;
    if (item.kind() != ItemKind::Text) {
      // A plain number goes from its characters to the item in one pass.
      ScannedNumber number;
      if (scanner.take_plain_number(number)) {
        if (int failure = assign_number(item, number)) return failure;
        continue;
      }
    }
    Value v;
    Repeat repeat;
    if (int failure = scanner.take_value(v, repeat)) return failure;
    if (repeat.count > 0) {
      repeats_left = repeat.count - 1;
      repeat_is_null = !repeat.has_value;
      if (repeat_is_null) continue;
      if (int failure = scanner.take_single_value(v)) return failure;
      repeated = scanner.keep(v);
    }
    if (int failure = assign(item, repeat.count > 0 ? repeated : v)) return failure;
  }
  return 0;
}

}  // namespace structural::records::free_form_detail
