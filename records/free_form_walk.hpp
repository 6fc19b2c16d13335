#pragma once
// The plain walk of a free-form read (free_form_reader.hpp): the common
// record, as every input of this system writes it, walked where it stands in
// the file's buffer. Inline, so that a read is compiled into its caller,
// where its item list is known. Internal to the record layer.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "records/io_item.hpp"
#include "records/number_conversion.hpp"
#include "records/number_scan.hpp"
#include "records/record_file.hpp"

// A read takes its first record and walks its items: for each, the next
// value is found (over blanks, commas, line ends and repeat counts) and put
// into the item: a text as it is, a number scanned into its parts and
// converted. Every failure on the way is a failure number returned up to
// FreeFormReader::read, the one place where it becomes a status or a fatal
// failure.
//
// Two walks share the work. The plain walk takes the common record: plain
// numbers and plain texts separated by blanks or commas, the read's values
// all on its first record. It walks that record with no state beyond its
// position, and never fails: at the first thing it leaves (a quoted text, a
// repeat count, a number in any other form or beyond the short conversions,
// the end of the record with items left) the general walk
// (free_form_reader.cpp) goes on from the same position with the items
// left, as if it had walked the record from its start.

namespace structural::records::free_form_detail {

// Longest text value a read accepts (quoted or not).
inline constexpr std::size_t MAX_TEXT = 2049;

// What each character is to the walks, one table lookup per character. The
// walks take the characters that may stand where a value is looked for and
// be no value (a comma, a slash, the end of the record) on a path of their
// own, found by one lookup: MAY_END_WALK.
enum CharacterClass : std::uint8_t { BLANK = 1, ENDS_VALUE = 2, DIGIT = 4, QUOTE = 8, MAY_END_WALK = 16 };
inline constexpr auto CLASSES = [] {
  std::array<std::uint8_t, 256> c{};
  c[' '] = c['\t'] = BLANK | ENDS_VALUE;
  c[','] = c['/'] = ENDS_VALUE | MAY_END_WALK;
  c['\r'] = c['\n'] = MAY_END_WALK;  // a line end, or a carriage return inside a value
  for (char d = '0'; d <= '9'; ++d) c[static_cast<unsigned char>(d)] = DIGIT;
  c['\''] = c['"'] = QUOTE;
  return c;
}();
inline bool is(char c, std::uint8_t classes) { return (CLASSES[static_cast<unsigned char>(c)] & classes) != 0; }
inline bool is_blank(char c) { return is(c, BLANK); }
inline bool ends_value(char c) { return is(c, ENDS_VALUE); }
inline bool is_digit(char c) { return is(c, DIGIT); }
inline bool is_quote(char c) { return is(c, QUOTE); }

// The plain walk's way over blanks: compared rather than looked up, so that
// a run of spaces costs one comparison each. The record's line end behind
// the record is no blank.
inline const char* past_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Where a walk stands: the rest of the current record, and whether a value
// stands before with no comma after it yet.
struct Position {
  const char* at;
  const char* end;
  bool after_value;
};

// The two walks' way over a record differs in one thing only: the plain walk
// goes over a record whose line end stands behind it in memory, a byte that
// stops every loop over blanks, digits or text, so that it tests for the
// end of the record only where one of these stops; the general walk tests
// at every character. LINE_END_BEHIND is that difference, for the steps
// below that both walks take.

// What stands where the next item's value is looked for.
enum class Place { Value, Null, Slash, RecordEnd };

// The separator rule: over blanks and the comma that follows a value, to the
// next value, a null value (an empty place before a comma, which is passed
// over), a slash or the end of the record (which acts as a blank; the walk
// goes on in the next record). The position is left at what was found.
template <bool LINE_END_BEHIND>
[[gnu::always_inline]] inline Place find_place(Position& position) {
  const char* p = position.at;
  const char* const end = position.end;
  Place place = Place::Value;
  for (;;) {
    if constexpr (LINE_END_BEHIND) {
      p = past_blanks(p);
    } else {
      while (p != end && is_blank(*p)) ++p;
      if (p == end) {
        place = Place::RecordEnd;
        break;
      }
    }
    // One lookup for every character that may be no value.
    if (!is(*p, MAY_END_WALK)) break;
    if (p == end) {
      place = Place::RecordEnd;
      break;
    }
    if (*p == ',') {
      ++p;
      if (position.after_value) {
        position.after_value = false;  // the separator that follows a value
        continue;
      }
      place = Place::Null;
      break;
    }
    if (*p == '/') place = Place::Slash;
    break;  // a slash, or a carriage return that starts a value
  }
  position.at = p;
  return place;
}

// Where the asterisk of a repeat count "r*" at p stands; null when p holds
// none.
template <bool LINE_END_BEHIND>
[[gnu::always_inline]] inline const char* repeat_count_star(const char* p, const char* end) {
  const char* q = p;
  while ((LINE_END_BEHIND || q != end) && is_digit(*q)) ++q;
  return q != p && (LINE_END_BEHIND || q != end) && *q == '*' ? q : nullptr;
}

// The end of the unquoted text at p: the run of characters up to a separator
// or the end of the record. The line end behind a record stops the run, as
// does a carriage return inside it, which the run then goes on over.
template <bool LINE_END_BEHIND>
[[gnu::always_inline]] inline const char* text_end(const char* p, const char* end) {
  if constexpr (LINE_END_BEHIND) {
    for (;;) {
      while (!is(*p, ENDS_VALUE | MAY_END_WALK)) ++p;
      if (p == end || *p != '\r') return p;
      ++p;
    }
  } else {
    while (p != end && !ends_value(*p)) ++p;
    return p;
  }
}

// The plain number at p that ends at a separator or the end of the record,
// scanned into number: where it ends, or null for every other value.
template <bool LINE_END_BEHIND>
[[gnu::always_inline]] inline const char* plain_number_end(const char* p, const char* end, ScannedNumber& number) {
  const char* const stop =
      LINE_END_BEHIND ? scan_plain_number_before_stop_byte(p, number) : scan_plain_number(p, end, number);
  if (stop == nullptr || (stop != end && !ends_value(*stop))) return nullptr;
  return stop;
}

// A text of at most MAX_TEXT characters put into a text item: cut or filled
// up with blanks to the item's length.
inline void put_text(const ReadItem& item, std::string_view text) {
  const std::size_t n = std::min(text.size(), item.length());
  if (n > 0) std::memcpy(item.text_target(), text.data(), n);
  std::memset(item.text_target() + n, ' ', item.length() - n);
}

// A plain number put into a numeric item when a short conversion takes it,
// which cannot fail; false, and the item untouched, for every other number.
inline bool put_short_number(const ReadItem& item, const ScannedNumber& number) {
  if (item.kind() == ItemKind::Integer) return conversion_detail::convert_short_integer(number, item.integer_target());
  float magnitude;
  if (!conversion_detail::convert_short(number, magnitude)) return false;
  item.real_target() = number.negative ? -magnitude : magnitude;
  return true;
}

// The plain walk over the read's first record, whose line end stands behind
// it. Returns the number of items dealt with (all of them when a slash ended
// the read) and leaves position where it stopped, at the value or the
// record end it left to the general walk: a quoted text, a repeat count, a
// text longer than any read accepts, a number in any other form or beyond
// the short conversions.
[[gnu::always_inline]] inline std::size_t walk_plainly(Position& position, std::span<const ReadItem> items) {
  const char* const end = position.end;
  std::size_t done = 0;
  // Unrolled: for a caller's list of one to three items the walk becomes
  // straight code, item after item, with no loop to keep.
#pragma GCC unroll 4
  for (; done < items.size(); ++done) {
    const ReadItem& item = items[done];
    if (const Place place = find_place<true>(position); place != Place::Value) [[unlikely]] {
      if (place == Place::Null) continue;              // the item keeps its value
      if (place == Place::Slash) return items.size();  // a slash ends the read
      break;                                           // the values go on in the next record
    }
    const char* const p = position.at;
    const char* stop;
    if (item.kind() != ItemKind::Text) {
      ScannedNumber number;
      stop = plain_number_end<true>(p, end, number);
      if (stop == nullptr || !put_short_number(item, number)) break;
    } else {
      if (is_quote(*p) || repeat_count_star<true>(p, end) != nullptr) break;
      stop = text_end<true>(p, end);
      if (static_cast<std::size_t>(stop - p) > MAX_TEXT) break;
      put_text(item, std::string_view(p, static_cast<std::size_t>(stop - p)));
    }
    position.at = stop;
    position.after_value = true;
  }
  return done;
}

// The general walk: every item the plain walk left, from where it stopped
// (free_form_reader.cpp). The position comes in its parts, in registers.
int walk_generally(RecordFile& file, const char* at, const char* end, bool after_value,
                   std::span<const ReadItem> items);

// Fills the items from the next records of the file: 0, or the failure
// number. Always inline: the compiler would keep a walk this long out of
// line.
[[gnu::always_inline]] inline int read_items(RecordFile& file, std::span<const ReadItem> items) {
  const Outcome<InputRecord> read = file.read_record();
  if (read.failure != 0) return read.failure;
  const InputRecord& record = read.value;
  Position position{record.text.data(), record.text.data() + record.text.size(), false};
  std::size_t done = 0;
  if (record.line_end_follows) {
    done = walk_plainly(position, items);
    if (done == items.size()) return 0;
  }
  return walk_generally(file, position.at, position.end, position.after_value, items.subspan(done));
}

}  // namespace structural::records::free_form_detail
