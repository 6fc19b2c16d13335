#include "records/free_form.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "records/io_failure.hpp"
#include "records/number_scan.hpp"
#include "records/render.hpp"

namespace records {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }

// A failure inside one read: carried to the read's end, where it becomes a
// status or a fatal failure.
struct ReadFailure {
  int number;
};

// One value as found in the input, before conversion to an item's kind.
struct Value {
  bool quoted = false;
  std::string_view text;  // the characters of the value (quotes removed)
};

class Scanner {
 public:
  explicit Scanner(RecordFile& file) : file_(file) { next_record(); }

  // Moves to the start of the next value for the next item. Returns false when
  // the read is ended by a slash. Sets null when the item gets a null value.
  bool find_value(bool& null) {
    null = false;
    for (;;) {
      while (position_ < record_.size() && is_blank(record_[position_])) ++position_;
      if (position_ == record_.size()) {
        next_record();  // the end of a record acts as a blank
        continue;
      }
      char c = record_[position_];
      if (c == ',') {
        ++position_;
        if (after_value_) {
          after_value_ = false;  // the separator that follows a value
          continue;
        }
        null = true;  // an empty place between separators
        return true;
      }
      if (c == '/') return false;
      return true;
    }
  }

  // Reads a repeat count "r*" at the current position if there is one: r,
  // and whether a value follows directly (else the r values are null).
  bool repeat_count(std::uint64_t& count, bool& has_value) {
    std::size_t i = position_;
    while (i < record_.size() && is_digit(record_[i])) ++i;
    if (i == position_ || i == record_.size() || record_[i] != '*') return false;
    constexpr std::uint64_t LIMIT = 1ULL << 40;  // more than any read's items
    std::uint64_t r = 0;
    for (std::size_t k = position_; k < i; ++k) {
      if (r < LIMIT) r = r * 10 + static_cast<std::uint64_t>(record_[k] - '0');
    }
    if (r == 0) throw ReadFailure{failure::SYNTAX_ERROR};
    position_ = i + 1;
    count = r;
    has_value = position_ < record_.size() && !ends_value(record_[position_]);
    return true;
  }

  // Takes the value at the current position: a quoted text (which may go on
  // over the end of a record) or a run of characters up to a separator.
  Value take_value() {
    Value v;
    after_value_ = true;
    char c = record_[position_];
    if (!is_quote(c)) {
      std::size_t start = position_;
      while (position_ < record_.size() && !ends_value(record_[position_])) ++position_;
      v.text = record_.substr(start, position_ - start);
      return v;
    }
    v.quoted = true;
    quoted_.clear();
    ++position_;
    for (;;) {
      if (position_ == record_.size()) {
        next_record();  // the line end is not part of the value
        continue;
      }
      char d = record_[position_++];
      if (d == c) {
        if (position_ < record_.size() && record_[position_] == c) {
          ++position_;  // a doubled delimiter stands for one
        } else {
          break;
        }
      }
      if (quoted_.size() == FreeFormReader::MAX_TEXT) throw ReadFailure{failure::SYNTAX_ERROR};
      quoted_.push_back(d);
    }
    v.text = quoted_;
    return v;
  }

  // "r*" stood for null values: what follows is their separator, as after a
  // value.
  void end_null_values() { after_value_ = true; }

  // Keeps a copy of a value for the items of a repeat count, since the
  // record it stands in may be left behind.
  Value keep(const Value& v) {
    if (v.text.data() != kept_.data()) kept_.assign(v.text);
    return Value{v.quoted, kept_};
  }

 private:
  void next_record() {
    record_ = file_.get_record();
    position_ = 0;
  }

  RecordFile& file_;
  std::string_view record_;
  std::size_t position_ = 0;
  bool after_value_ = false;  // a value stands before, with no comma after it yet
  std::string quoted_;
  std::string kept_;
};

void assign(const IoItem& item, const Value& v) {
  if (item.kind() == IoItem::Kind::Text) {
    if (v.text.size() > FreeFormReader::MAX_TEXT) throw ReadFailure{failure::SYNTAX_ERROR};
    std::size_t n = std::min(v.text.size(), item.length());
    std::memcpy(item.text_target(), v.text.data(), n);
    std::memset(item.text_target() + n, ' ', item.length() - n);
    return;
  }
  if (v.quoted) throw ReadFailure{failure::SYNTAX_ERROR};
  ScannedNumber number;
  if (int f = scan_number(v.text, number)) throw ReadFailure{f};
  if (item.kind() == IoItem::Kind::Integer) {
    std::int32_t value;
    if (int f = convert_integer(number, value)) throw ReadFailure{f};
    item.integer_target() = value;
  } else {
    float value;
    if (int f = convert_real(number, value)) throw ReadFailure{f};
    item.real_target() = value;
  }
}

void read_items(RecordFile& file, std::span<const IoItem> items) {
  Scanner scanner(file);
  std::uint64_t repeats_left = 0;
  bool repeat_is_null = false;
  Value repeated;
  for (const IoItem& item : items) {
    if (repeats_left > 0) {
      --repeats_left;
      if (!repeat_is_null) assign(item, repeated);
      continue;
    }
    bool null;
    if (!scanner.find_value(null)) return;  // a slash ends the read
    if (null) continue;
    std::uint64_t count;
    bool has_value;
    if (scanner.repeat_count(count, has_value)) {
      repeats_left = count - 1;
      repeat_is_null = !has_value;
      if (has_value) {
        repeated = scanner.keep(scanner.take_value());
        assign(item, repeated);
      } else {
        scanner.end_null_values();  // r* alone: r null values, then a separator
      }
      continue;
    }
    assign(item, scanner.take_value());
  }
}

}  // namespace

int FreeFormReader::read(RecordFile& file, std::span<const IoItem> items, bool want_status) {
  try {
    read_items(file, items);
    return 0;
  } catch (const ReadFailure& failure) {
    if (want_status) return status_of(failure.number);
    file.fail(failure.number);
  } catch (const IoFailure& failure) {
    if (want_status) return status_of(failure.number());
    throw;
  }
}

void FreeFormWriter::write(RecordFile& file, std::span<const IoItem> items) {
  // The record's length follows from its items, so it is laid out in place
  // in the file's buffer: a blank, then each item in its field.
  std::size_t length = 1;
  for (const IoItem& item : items) {
    switch (item.kind()) {
      case IoItem::Kind::Text:
        length += item.length();
        break;
      case IoItem::Kind::Integer:
        length += FREE_INTEGER_WIDTH;
        break;
      case IoItem::Kind::Real:
        length += FREE_REAL_WIDTH;
        break;
    }
  }
  char* out = file.record_space(length);
  *out++ = ' ';
  for (const IoItem& item : items) {
    switch (item.kind()) {
      case IoItem::Kind::Text:
        if (item.length() > 0) std::memcpy(out, item.text_value().data(), item.length());
        out += item.length();
        break;
      case IoItem::Kind::Integer:
        render_free_integer(out, item.integer_value());
        out += FREE_INTEGER_WIDTH;
        break;
      case IoItem::Kind::Real:
        render_free_real(out, item.real_value());
        out += FREE_REAL_WIDTH;
        break;
    }
  }
  file.end_record(length);
}

}  // namespace records
