/*
 * Reads the count record and the labelled values into a BeamInput, turns the first ten values into
 * a Design, and writes the error line for input that could not be read. Opening leads straight
 * into reading, and both report through one status number, so a caller checks it for 0 before
 * using the values.
 */
#include "beam/beam_input.hpp"

#include "records/free_form_reader.hpp"
#include "records/record_format.hpp"

namespace structural::beam::detail {
namespace {

using records::FieldDescriptor;
using records::ReadItem;
using records::RecordFile;
using records::WriteItem;

// (' <Eval>ERROR: Cannot Open File: ',A,' IOS:',I5)
constexpr FieldDescriptor ERROR_FIELDS[] = {
    FieldDescriptor::literal(" <Eval>ERROR: Cannot Open File: "),
    FieldDescriptor::text(),
    FieldDescriptor::literal(" IOS:"),
    FieldDescriptor::integer(5),
};
constexpr records::RecordFormat ERROR_FORMAT{ERROR_FIELDS};

// One body serves the console and the record buffer, so both get the same line. It names
// INPUT_NAME, whatever name read_beam_file was given.
template <class Target>
void write_error(Target& target, std::int32_t IOS) {
  const WriteItem items[] = {WriteItem::text(INPUT_NAME), WriteItem::integer(IOS)};
  records::FormattedWriter::write(target, ERROR_FORMAT, items);
}

}  // namespace

std::int32_t read_beam_input(RecordFile& input, BeamInput& values) {
  const ReadItem count[] = {ReadItem::integer(values.NVALUES)};
  std::int32_t IOS = records::FreeFormReader::read(input, count, true);
  if (IOS != 0) return IOS;
  // Records past the slots are still read, one read each, with the same
  // failure rules; their values (and labels past slot 30) are discarded.
  char spare_label[LABEL_LENGTH];
  float spare_value = 0.0f;
  // A count of 0 or less reads no records and still returns 0; XVALUES then keeps its contents,
  // zeros in a fresh BeamInput.
  for (std::int32_t k = 0; k < values.NVALUES; ++k) {
    // The two limits differ: at k = 25 the label is kept in slot 25 while the value goes to the
    // spare.
    char* label = k < LABEL_SLOTS ? values.LABELS[k] : spare_label;
    float& value = k < VALUE_SLOTS ? values.XVALUES[k] : spare_value;
    const ReadItem record[] = {ReadItem::text(label, LABEL_LENGTH), ReadItem::real(value)};
    records::FreeFormReader::read(input, record);
  }
  return 0;
}

std::int32_t read_beam_file(RecordFile& file, std::string_view name, BeamInput& values) {
  const std::int32_t IOS = file.open(records::NAMED_FILE_UNIT, name, RecordFile::Direction::Read, true);
  if (IOS != 0) return IOS;
  return read_beam_input(file, values);
}

Design design_of(const BeamInput& values) {
  Design design;
  for (int k = 0; k < SEGMENTS; ++k) {
    design.heights[k] = values.XVALUES[k];
    // Widths follow the five heights: k = 2 takes XVALUES[2] and XVALUES[7].
    design.widths[k] = values.XVALUES[SEGMENTS + k];
  }
  return design;
}

void write_unreadable_input(RecordFile& console, std::int32_t IOS) { write_error(console, IOS); }
void write_unreadable_input(records::RecordBuffer& records, std::int32_t IOS) { write_error(records, IOS); }

}  // namespace structural::beam::detail
