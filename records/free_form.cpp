#include "records/free_form.hpp"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "records/io_failure.hpp"
#include "records/powers_of_ten.hpp"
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
    if (!quoted_) quoted_.emplace();
    std::string& quoted = *quoted_;
    quoted.clear();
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
      if (quoted.size() == FreeFormReader::MAX_TEXT) throw ReadFailure{failure::SYNTAX_ERROR};
      quoted.push_back(d);
    }
    v.text = quoted;
    return v;
  }

  // The short path of a numeric item: a token of an optional sign, 1 to 19
  // digits and at most one point, nothing else, read in one pass over its
  // characters. An integer item takes a value without a point up to
  // 2147483647; a real item at most seven significant digits and a power of
  // ten from -10 to 10, which one exact single-precision multiply or divide
  // converts with correct rounding (the same as the general conversion).
  // Every other token (exponents, logical values, repeat counts, longer
  // mantissas, anything malformed) is left untouched to the general path:
  // returns false.
  bool take_short_number(const IoItem& item) {
    const char* p = record_.data() + position_;
    const char* const end = record_.data() + record_.size();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    const char* const first_digit = p;
    const char* point = nullptr;
    std::uint64_t mantissa = 0;  // all digits, the point left out
    int trailing_zeros = 0;      // zeros after the last nonzero digit
    for (; p != end; ++p) {
      const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - unsigned{'0'};
      if (d <= 9) {
        mantissa = mantissa * 10 + d;
        trailing_zeros = d == 0 ? trailing_zeros + 1 : 0;
        continue;
      }
      if (*p != '.' || point != nullptr) break;
      point = p;
    }
    if (p != end && !ends_value(*p)) return false;
    // Up to 19 digits: the mantissa is exact in 64 bits.
    const std::ptrdiff_t count = (p - first_digit) - (point != nullptr ? 1 : 0);
    if (count == 0 || count > 19) return false;
    if (item.kind() == IoItem::Kind::Integer) {
      if (point != nullptr || mantissa > 2147483647u) return false;
      const auto value = static_cast<std::int32_t>(mantissa);
      item.integer_target() = negative ? -value : value;
    } else {
      float magnitude = 0.0f;
      if (mantissa != 0) {
        // value = significant digits * 10^power
        const std::uint64_t digits = mantissa / POW10_64[trailing_zeros];
        if (digits >= 10000000) return false;
        const int fraction = point != nullptr ? static_cast<int>(p - point - 1) : 0;
        const int power = trailing_zeros - fraction;
        if (power < -10 || power > 10) return false;
        magnitude = short_decimal(static_cast<std::uint32_t>(digits), power);
      }
      item.real_target() = negative ? -magnitude : magnitude;
    }
    position_ = static_cast<std::size_t>(p - record_.data());
    after_value_ = true;
    return true;
  }

  // "r*" stood for null values: what follows is their separator, as after a
  // value.
  void end_null_values() { after_value_ = true; }

  // Keeps a copy of a value for the items of a repeat count, since the
  // record it stands in may be left behind.
  Value keep(const Value& v) {
    if (!kept_ || v.text.data() != kept_->data()) kept_.emplace(v.text);
    return Value{v.quoted, *kept_};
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
  // Made only when a quoted text or a repeat count occurs.
  std::optional<std::string> quoted_;
  std::optional<std::string> kept_;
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
    if (item.kind() != IoItem::Kind::Text && scanner.take_short_number(item)) continue;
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
