#pragma once
// Field-formatted records: a record format is a fixed list of field
// descriptors, walked item by item to lay out or read records.
#include <cstddef>
#include <span>
#include <string_view>

#include "records/io_item.hpp"
#include "records/record_file.hpp"
#include "records/render.hpp"

namespace structural::records {

class FieldDescriptor {
 public:
  enum class Kind { Literal, Text, Integer, Fixed, MoveRight, GroupBegin, GroupEnd };

  // 'text'
  static constexpr FieldDescriptor literal(std::string_view text) { return {Kind::Literal, 1, 0, 0, text}; }
  // A: a text field as wide as its item.
  static constexpr FieldDescriptor text() { return {Kind::Text, 1, -1, 0, {}}; }
  // rAw
  static constexpr FieldDescriptor text(int width, int repeat = 1) { return {Kind::Text, repeat, width, 0, {}}; }
  // rIw
  static constexpr FieldDescriptor integer(int width, int repeat = 1) { return {Kind::Integer, repeat, width, 0, {}}; }
  // rFw.d
  static constexpr FieldDescriptor fixed(int width, int decimals, int repeat = 1) {
    return {Kind::Fixed, repeat, width, decimals, {}};
  }
  static constexpr FieldDescriptor fixed(FixedField field, int repeat = 1) {
    return fixed(field.width(), field.decimals(), repeat);
  }
  // nX
  static constexpr FieldDescriptor move_right(int n) { return {Kind::MoveRight, 1, n, 0, {}}; }
  // r( ... )
  static constexpr FieldDescriptor group(int repeat) { return {Kind::GroupBegin, repeat, 0, 0, {}}; }
  static constexpr FieldDescriptor end_group() { return {Kind::GroupEnd, 1, 0, 0, {}}; }

  constexpr Kind kind() const { return kind_; }
  constexpr int repeat() const { return repeat_; }
  constexpr int width() const { return width_; }
  // The field of a fixed-point descriptor, checked when the descriptor was made.
  constexpr FixedField fixed_field() const { return fixed_; }
  constexpr std::string_view literal_text() const { return literal_; }
  constexpr bool takes_item() const {
    return kind_ == Kind::Text || kind_ == Kind::Integer || kind_ == Kind::Fixed;
  }

 private:
  constexpr FieldDescriptor(Kind kind, int repeat, int width, int decimals, std::string_view literal)
      : kind_(kind),
        repeat_(repeat),
        width_(width),
        fixed_(kind == Kind::Fixed ? FixedField(width, decimals) : FixedField(1, 0)),
        literal_(literal) {}
  Kind kind_;
  int repeat_;
  int width_;
  FixedField fixed_;
  std::string_view literal_;
};

// The descriptors inside the format's outer parentheses, as a view of a
// constant list: nothing is parsed or allocated at run time.
class RecordFormat {
 public:
  constexpr explicit RecordFormat(std::span<const FieldDescriptor> descriptors)
      : descriptors_(descriptors),
        // One fixed-point field repeated, as (F15.6) and (2F15.5): every item
        // goes into the same field, a pass of the format's fields per record.
        one_fixed_field_(descriptors.size() == 1 && descriptors[0].kind() == FieldDescriptor::Kind::Fixed),
        pass_fields_(one_fixed_field_ && descriptors[0].repeat() > 1 ? descriptors[0].repeat() : 1) {}
  constexpr std::span<const FieldDescriptor> descriptors() const { return descriptors_; }
  // Where the walk resumes when items remain at the closing parenthesis: the
  // last group directly inside the outer parentheses, else the start.
  std::size_t reversion_point() const;
  // Whether the format is one fixed-point field repeated, and how many
  // fields a record then holds.
  constexpr bool one_fixed_field() const { return one_fixed_field_; }
  constexpr int pass_fields() const { return pass_fields_; }

 private:
  std::span<const FieldDescriptor> descriptors_;
  bool one_fixed_field_;
  int pass_fields_;
};

class FormattedWriter {
 public:
  // Writes the items through the format, walking its descriptors: one
  // record, or more when the format is used up with items left (format
  // reuse: a new record from the reversion point on; a format that takes no
  // item, or no items, give one record).
  static void write(RecordFile& file, const RecordFormat& format, std::span<const WriteItem> items);
  // The same into a record buffer, for records kept as text.
  static void write(RecordBuffer& records, const RecordFormat& format, std::span<const WriteItem> items);
  // The same for real items given as their values.
  static void write_reals(RecordFile& file, const RecordFormat& format, std::span<const float> reals);
  // The same with the fields made by a policy for Fw.d known when compiled
  // (EachFieldRendered or RememberedFields of a FixedFieldOf). The walk's
  // fast case: when the format is that one field repeated, as (F15.6) and
  // (2F15.5), the walk comes down to whole passes of the field, a record
  // each, and a last record of the items left (no items: one empty record),
  // and each record is laid out whole, its fields with the field's width and
  // decimals as constants. Any other format is walked as above.
  template <class Reals>
  static void write_reals(RecordFile& file, const RecordFormat& format, std::span<const float> reals, Reals& fields);
};

template <class Reals>
void FormattedWriter::write_reals(RecordFile& file, const RecordFormat& format, std::span<const float> reals,
                                  Reals& fields) {
  using Field = typename Reals::Field;
  if (!format.one_fixed_field() || !(format.descriptors()[0].fixed_field() == Field::FIELD)) {
    write_reals(file, format, reals);
    return;
  }
  // The room for the whole records is asked for once.
  const auto per_record = static_cast<std::size_t>(format.pass_fields());
  const std::size_t whole = reals.size() / per_record;
  const std::size_t left = reals.size() - whole * per_record;
  const float* const values = reals.data();
  file.lay_out_records(whole, per_record * Field::WIDTH, [&](std::size_t k, char* out) {
    const float* const value = values + k * per_record;
    for (std::size_t f = 0; f < per_record; ++f) fields.render(out + f * Field::WIDTH, value[f]);
  });
  if (left == 0 && whole > 0) return;
  file.lay_out_record(left * Field::WIDTH, [&](char* out) {
    for (std::size_t f = 0; f < left; ++f) fields.render(out + f * Field::WIDTH, values[whole * per_record + f]);
  });
}

class FormattedReader {
 public:
  inline static constexpr std::size_t TEXT_LINE_LENGTH = 80;
  // (A80): takes the next record whole; the item receives its first 80
  // characters, filled up with blanks.
  static void read_text_line(RecordFile& file, char (&text)[TEXT_LINE_LENGTH]);
};

}  // namespace structural::records
