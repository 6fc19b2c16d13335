#include "records/record_format.hpp"

#include <algorithm>
#include <cstring>

namespace structural::records {
namespace {

// One output record being laid out, in place in the output buffer of a file
// or in a record buffer: positions are 0-based here.
template <class Target>
class RecordBuilder {
 public:
  explicit RecordBuilder(Target& file) : file_(file) {}
  void start() {
    data_ = file_.record_space(INITIAL_ROOM);
    room_ = INITIAL_ROOM;
    filled_ = 0;
    position_ = 0;
  }
  // Room for n characters at the current position; the gap from a move
  // right is blanks.
  char* reserve(std::size_t n) {
    std::size_t end = position_ + n;
    if (end > room_) {
      room_ = std::max(end, 2 * room_);
      data_ = file_.record_space(room_);
    }
    if (filled_ < position_) std::memset(data_ + filled_, ' ', position_ - filled_);
    char* at = data_ + position_;
    position_ = end;
    filled_ = std::max(filled_, end);
    return at;
  }
  void move_right(std::size_t n) { position_ += n; }
  // The record is its characters up to the highest position written: a move
  // right alone adds nothing at the end.
  void finish() { file_.end_record(filled_); }

 private:
  // Enough for every record this system lays out through a format.
  static constexpr std::size_t INITIAL_ROOM = 128;
  Target& file_;
  char* data_ = nullptr;
  std::size_t room_ = 0;
  std::size_t filled_ = 0;  // characters laid out from the start
  std::size_t position_ = 0;
};

// An item of the walks: a WriteItem as given, a real given as its value.
WriteItem item_of(const WriteItem& item) { return item; }
WriteItem item_of(float value) { return WriteItem::real(value); }

// A field of fixed width at out; an item of another kind than the field's
// gets asterisks.
void render_sized_field(char* out, const FieldDescriptor& field, const WriteItem& item) {
  switch (field.kind()) {
    case FieldDescriptor::Kind::Fixed:
      if (item.kind() == ItemKind::Real) render_fixed(out, field.fixed_field(), item.real_value());
      else std::memset(out, '*', static_cast<std::size_t>(field.width()));
      return;
    case FieldDescriptor::Kind::Text:
      render_text(out, field.width(), item.kind() == ItemKind::Text ? item.text_value() : std::string_view{});
      return;
    case FieldDescriptor::Kind::Integer:
      if (item.kind() == ItemKind::Integer) render_integer(out, field.width(), item.integer_value());
      else std::memset(out, '*', static_cast<std::size_t>(field.width()));
      return;
    default:
      return;
  }
}

template <class Target>
void render_field(RecordBuilder<Target>& record, const FieldDescriptor& field, const WriteItem& item) {
  if (field.kind() == FieldDescriptor::Kind::Text && field.width() < 0) {
    // A: as wide as its item.
    std::string_view value = item.kind() == ItemKind::Text ? item.text_value() : std::string_view{};
    render_text(record.reserve(value.size()), -1, value);
    return;
  }
  render_sized_field(record.reserve(static_cast<std::size_t>(field.width())), field, item);
}

// The walk over every format, for items of either kind.
template <class Target, class Item>
void write_records(Target& file, const RecordFormat& format, std::span<const Item> items) {
  struct Group {
    std::size_t first;  // index of the group's first member
    int left;           // passes still to make
  };
  constexpr int MAX_DEPTH = 16;
  Group groups[MAX_DEPTH];
  int depth = 0;

  auto descriptors = format.descriptors();
  RecordBuilder<Target> record(file);
  record.start();
  std::size_t next_item = 0;
  std::size_t index = 0;
  bool item_taken_this_pass = false;
  for (;;) {
    if (index == descriptors.size()) {
      // The closing parenthesis: stop when no item is left (or when the
      // format takes no items at all), else reuse the format on a new record.
      if (next_item == items.size() || !item_taken_this_pass) break;
      record.finish();
      record.start();
      index = format.reversion_point();
      depth = 0;
      item_taken_this_pass = false;
      continue;
    }
    const FieldDescriptor& d = descriptors[index];
    switch (d.kind()) {
      case FieldDescriptor::Kind::Literal: {
        std::string_view text = d.literal_text();
        std::memcpy(record.reserve(text.size()), text.data(), text.size());
        ++index;
        break;
      }
      case FieldDescriptor::Kind::MoveRight:
        record.move_right(static_cast<std::size_t>(std::max(d.width(), 0)));
        ++index;
        break;
      case FieldDescriptor::Kind::GroupBegin:
        if (depth < MAX_DEPTH) groups[depth++] = {index + 1, std::max(d.repeat(), 1)};
        ++index;
        break;
      case FieldDescriptor::Kind::GroupEnd:
        if (depth > 0 && --groups[depth - 1].left > 0) {
          index = groups[depth - 1].first;
        } else {
          if (depth > 0) --depth;
          ++index;
        }
        break;
      default:
        for (int r = 0; r < std::max(d.repeat(), 1); ++r) {
          // A field with no item left ends the walk here.
          if (next_item == items.size()) goto done;
          render_field(record, d, item_of(items[next_item++]));
          item_taken_this_pass = true;
        }
        ++index;
        break;
    }
  }
done:
  record.finish();
}

}  // namespace

std::size_t RecordFormat::reversion_point() const {
  std::size_t point = 0;
  int depth = 0;
  for (std::size_t i = 0; i < descriptors_.size(); ++i) {
    const FieldDescriptor& d = descriptors_[i];
    if (d.kind() == FieldDescriptor::Kind::GroupBegin) {
      if (depth == 0) point = i;
      ++depth;
    } else if (d.kind() == FieldDescriptor::Kind::GroupEnd) {
      --depth;
    }
  }
  return point;
}

void FormattedWriter::write(RecordFile& file, const RecordFormat& format, std::span<const WriteItem> items) {
  write_records(file, format, items);
}

void FormattedWriter::write(RecordBuffer& records, const RecordFormat& format, std::span<const WriteItem> items) {
  write_records(records, format, items);
}

void FormattedWriter::write_reals(RecordFile& file, const RecordFormat& format, std::span<const float> reals) {
  write_records(file, format, reals);
}

void FormattedReader::read_text_line(RecordFile& file, char (&text)[TEXT_LINE_LENGTH]) {
  std::string_view record = file.get_record();
  std::size_t n = std::min(record.size(), TEXT_LINE_LENGTH);
  std::memcpy(text, record.data(), n);
  std::memset(text + n, ' ', TEXT_LINE_LENGTH - n);
}

}  // namespace structural::records
