#include "records/free_form_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "records/io_failure.hpp"
#include "records/number_conversion.hpp"
#include "records/number_scan.hpp"

// A read walks its items: for each, the scanner finds the next value (over
// blanks, commas, line ends and repeat counts), and the value is put into the
// item: a text as it is, a number scanned into its parts and converted. Every
// failure on the way is a failure number returned up to read(), the one place
// where it becomes a status or a fatal failure.

namespace records {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }

// One value as found in the input, before conversion to an item's kind.
struct Value {
  bool quoted = false;
  std::string_view text;  // the characters of the value (quotes removed)
};

// What stands where the next item's value is looked for.
enum class Place { Value, Null, Slash };

class Scanner {
 public:
  explicit Scanner(RecordFile& file) : file_(file) {}

  // Takes the read's first record.
  int start() { return next_record(); }

  // Moves to what stands for the next item: the start of a value, a null
  // value (an empty place between separators) or a slash.
  int find_value(Place& place) {
    for (;;) {
      while (position_ < record_.size() && is_blank(record_[position_])) ++position_;
      if (position_ == record_.size()) {
        if (int failure = next_record()) return failure;  // the end of a record acts as a blank
        continue;
      }
      const char c = record_[position_];
      if (c == ',') {
        ++position_;
        if (after_value_) {
          after_value_ = false;  // the separator that follows a value
          continue;
        }
        place = Place::Null;
        return 0;
      }
      place = c == '/' ? Place::Slash : Place::Value;
      return 0;
    }
  }

  // A repeat count "r*" at the current position, if there is one: r, and
  // whether a value follows directly (else the r values are null).
  struct Repeat {
    std::uint64_t count = 0;  // 0: no repeat count here
    bool has_value = false;
  };
  int repeat_count(Repeat& repeat) {
    std::size_t i = position_;
    while (i < record_.size() && is_digit(record_[i])) ++i;
    if (i == position_ || i == record_.size() || record_[i] != '*') return 0;
    constexpr std::uint64_t LIMIT = 1ULL << 40;  // more than any read's items
    std::uint64_t r = 0;
    for (std::size_t k = position_; k < i; ++k) {
      if (r < LIMIT) r = r * 10 + static_cast<std::uint64_t>(record_[k] - '0');
    }
    if (r == 0) return failure::SYNTAX_ERROR;
    position_ = i + 1;
    repeat.count = r;
    repeat.has_value = position_ < record_.size() && !ends_value(record_[position_]);
    if (!repeat.has_value) after_value_ = true;  // r null values, then their separator
    return 0;
  }

  // Takes the value at the current position: a quoted text (which may go on
  // over the end of a record) or a run of characters up to a separator.
  int take_value(Value& v) {
    v = Value{};
    after_value_ = true;
    const char c = record_[position_];
    if (!is_quote(c)) {
      const std::size_t start = position_;
      while (position_ < record_.size() && !ends_value(record_[position_])) ++position_;
      v.text = record_.substr(start, position_ - start);
      return 0;
    }
    v.quoted = true;
    if (!quoted_) quoted_.emplace();
    std::string& quoted = *quoted_;
    quoted.clear();
    ++position_;
    for (;;) {
      if (position_ == record_.size()) {
        if (int failure = next_record()) return failure;  // the line end is not part of the value
        continue;
      }
      const char d = record_[position_++];
      if (d == c) {
        if (position_ < record_.size() && record_[position_] == c) {
          ++position_;  // a doubled delimiter stands for one
        } else {
          break;
        }
      }
      if (quoted.size() == FreeFormReader::MAX_TEXT) return failure::SYNTAX_ERROR;
      quoted.push_back(d);
    }
    v.text = quoted;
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
    const RecordRead r = file_.read_record();
    record_ = r.text;
    position_ = 0;
    return r.failure;
  }

  RecordFile& file_;
  std::string_view record_;
  std::size_t position_ = 0;
  bool after_value_ = false;  // a value stands before, with no comma after it yet
  // Made only when a quoted text or a repeat count occurs.
  std::optional<std::string> quoted_;
  std::optional<std::string> kept_;
};

// Puts a value into an item: a text cut or filled up with blanks to the
// item's length, a number scanned and converted to the item's kind.
int assign(const ReadItem& item, const Value& v) {
  if (item.kind() == ItemKind::Text) {
    if (v.text.size() > FreeFormReader::MAX_TEXT) return failure::SYNTAX_ERROR;
    const std::size_t n = std::min(v.text.size(), item.length());
    if (n > 0) std::memcpy(item.text_target(), v.text.data(), n);
    std::memset(item.text_target() + n, ' ', item.length() - n);
    return 0;
  }
  if (v.quoted) return failure::SYNTAX_ERROR;
  ScannedNumber number;
  if (int failure = scan_number(v.text, number)) return failure;
  if (item.kind() == ItemKind::Integer) {
    const Converted<std::int32_t> c = convert_integer(number);
    if (c.failure == 0) item.integer_target() = c.value;
    return c.failure;
  }
  const Converted<float> c = convert_real(number);
  if (c.failure == 0) item.real_target() = c.value;
  return c.failure;
}

int read_items(RecordFile& file, std::span<const ReadItem> items) {
  Scanner scanner(file);
  if (int failure = scanner.start()) return failure;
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
    Scanner::Repeat repeat;
    if (int failure = scanner.repeat_count(repeat)) return failure;
    if (repeat.count > 0) {
      repeats_left = repeat.count - 1;
      repeat_is_null = !repeat.has_value;
      if (repeat_is_null) continue;
      Value v;
      if (int failure = scanner.take_value(v)) return failure;
      repeated = scanner.keep(v);
      if (int failure = assign(item, repeated)) return failure;
      continue;
    }
    Value v;
    if (int failure = scanner.take_value(v)) return failure;
    if (int failure = assign(item, v)) return failure;
  }
  return 0;
}

}  // namespace

int FreeFormReader::read(RecordFile& file, std::span<const ReadItem> items, bool want_status) {
  const int failure = read_items(file, items);
  if (failure == 0) return 0;
  if (want_status) return status_of(failure);
  file.fail(failure);
}

}  // namespace records
