#include "beam/stepspan_run.hpp"

#include <cstdint>

#include <structural/beam.hpp>

#include "records/free_form_reader.hpp"
#include "records/real_fields.hpp"
#include "records/record_format.hpp"

namespace structural::beam::detail {
namespace {

using records::FieldDescriptor;
using records::ReadItem;
using records::RecordFile;
using records::WriteItem;

constexpr char INPUT_NAME[] = "BeamIn.txt";
constexpr char OUTPUT_NAME[] = "BeamOut.txt";

// (F15.6): one result per record.
using ResultField = records::FixedFieldOf<15, 6>;
constexpr FieldDescriptor RESULT_FIELDS[] = {FieldDescriptor::fixed(ResultField::FIELD)};
constexpr records::RecordFormat RESULT_FORMAT{RESULT_FIELDS};

// (' <Eval>ERROR: Cannot Open File: ',A,' IOS:',I5)
constexpr FieldDescriptor ERROR_FIELDS[] = {
    FieldDescriptor::literal(" <Eval>ERROR: Cannot Open File: "),
    FieldDescriptor::text(),
    FieldDescriptor::literal(" IOS:"),
    FieldDescriptor::integer(5),
};
constexpr records::RecordFormat ERROR_FORMAT{ERROR_FIELDS};

int report_unreadable_input(std::int32_t IOS) {
  RecordFile console;
  console.open_standard_output();
  const WriteItem items[] = {WriteItem::text(INPUT_NAME), WriteItem::integer(IOS)};
  records::FormattedWriter::write(console, ERROR_FORMAT, items);
  // The evaluation failed; the exit status says so, so that a driver never
  // takes the previous design's results for this one's.
  return 1;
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
  for (std::int32_t k = 0; k < values.NVALUES; ++k) {
    char* label = k < LABEL_SLOTS ? values.LABELS[k] : spare_label;
    float& value = k < VALUE_SLOTS ? values.XVALUES[k] : spare_value;
    const ReadItem record[] = {ReadItem::text(label, LABEL_LENGTH), ReadItem::real(value)};
    records::FreeFormReader::read(input, record);
  }
  return 0;
}

int run_stepspan() {
  BeamInput in;
  // One record file serves the input and then the result file, so that the
  // memory of the one serves the other.
  RecordFile file;
  std::int32_t IOS = file.open(records::NAMED_FILE_UNIT, INPUT_NAME, RecordFile::Direction::Read, true);
  if (IOS != 0) return report_unreadable_input(IOS);
  IOS = read_beam_input(file, in);
  if (IOS != 0) return report_unreadable_input(IOS);
  file.close();

  // Slots 1 to 5 are the heights, 6 to 10 the widths.
  structural::beam::Design design;
  for (int k = 0; k < SEGMENTS; ++k) {
    design.heights[k] = in.XVALUES[k];
    design.widths[k] = in.XVALUES[SEGMENTS + k];
  }
  const structural::beam::Result result = structural::beam::evaluate(design);

  file.open(records::NAMED_FILE_UNIT, OUTPUT_NAME, RecordFile::Direction::Write, false);
  records::EachFieldRendered<ResultField> fields;
  records::FormattedWriter::write_reals(file, RESULT_FORMAT, {&result.volume, 1}, fields);
  records::FormattedWriter::write_reals(file, RESULT_FORMAT, result.constraints, fields);
  file.close();
  return 0;
}

}  // namespace structural::beam::detail
