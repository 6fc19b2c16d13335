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
// plain walk takes the characters that may stand where a value is looked
// for and be no value (a comma, a slash, the end of the record) on a path of
// their own, found by one lookup: MAY_END_WALK.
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
  if (!conversion_detail::convert_short_plain(number, magnitude)) return false;
  item.real_target() = number.negative ? -magnitude : magnitude;
  return true;
}

// The end of the plain text at p: the run of characters up to a separator
// or the end of the record. Null for the texts the plain walk leaves: a
// quoted text, a repeat count, a text longer than any read accepts. The
// record's line end behind it is no digit, and it stops the run (as does a
// carriage return inside the record, which the run then goes on over).
inline const char* plain_text_end(const char* p, const char* end) {
  if (is_quote(*p)) return nullptr;
  const char* q = p;
  while (is_digit(*q)) ++q;
  if (q != p && *q == '*') return nullptr;
  for (;;) {
    while (!is(*q, ENDS_VALUE | MAY_END_WALK)) ++q;
    if (q == end || *q != '\r') break;
    ++q;
  }
  if (static_cast<std::size_t>(q - p) > MAX_TEXT) return nullptr;
  return q;
}

// The plain walk over the read's first record, whose line end stands behind
// it: no loop over blanks or digits tests for the end of the record, since
// the line end is neither. Returns the number of items dealt with (all of
// them when a slash ended the read) and leaves position where it stopped,
// at the value or the record end it left to the general walk.
[[gnu::always_inline]] inline std::size_t walk_plainly(Position& position, std::span<const ReadItem> items) {
  const char* p = position.at;
  const char* const end = position.end;
  bool after_value = false;
  std::size_t done = 0;
  // Unrolled: for a caller's list of one to three items the walk becomes
  // straight code, item after item, with no loop to keep.
#pragma GCC unroll 4
  for (; done < items.size(); ++done) {
    const ReadItem& item = items[done];
    p = past_blanks(p);
    if (is(*p, MAY_END_WALK)) {
      if (after_value && *p == ',') {
        after_value = false;
        p = past_blanks(p + 1);  // past the separator that follows a value
      }
      if (*p == ',') {
        ++p;  // a null value: the item keeps its value
        continue;
      }
      if (p == end) break;                 // the values go on in the next record
      if (*p == '/') return items.size();  // a slash ends the read
    }
    if (item.kind() != ItemKind::Text) {
      ScannedNumber number;
      const char* const stop = scan_plain_number_before_stop_byte(p, number);
      if (stop == nullptr || (stop != end && !ends_value(*stop))) break;
      if (!put_short_number(item, number)) break;
      p = stop;
    } else {
      const char* const stop = plain_text_end(p, end);
      if (stop == nullptr) break;
      put_text(item, std::string_view(p, static_cast<std::size_t>(stop - p)));
      p = stop;
    }
    after_value = true;
  }
  position = {p, end, after_value};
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
  const RecordRead record = file.read_record();
  if (record.failure != 0) return record.failure;
  Position position{record.text.data(), record.text.data() + record.text.size(), false};
  std::size_t done = 0;
  if (record.line_end_follows) {
    done = walk_plainly(position, items);
    if (done == items.size()) return 0;
  }
  return walk_generally(file, position.at, position.end, position.after_value, items.subspan(done));
}

}  // namespace structural::records::free_form_detail
