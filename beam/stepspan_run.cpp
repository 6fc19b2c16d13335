#include "beam/stepspan_run.hpp"

#include <cstdint>

#include <structural/beam.hpp>

#include "beam/beam_input.hpp"
#include "records/real_fields.hpp"
#include "records/record_file.hpp"
#include "records/record_format.hpp"

namespace structural::beam::detail {
namespace {

using records::FieldDescriptor;
using records::RecordFile;

constexpr char OUTPUT_NAME[] = "BeamOut.txt";

// (F15.6): one result per record.
using ResultField = records::FixedFieldOf<15, 6>;
constexpr FieldDescriptor RESULT_FIELDS[] = {FieldDescriptor::fixed(ResultField::FIELD)};
constexpr records::RecordFormat RESULT_FORMAT{RESULT_FIELDS};

int report_unreadable_input(std::int32_t IOS) {
  RecordFile console;
  console.open_standard_output();
  write_unreadable_input(console, IOS);
  // The evaluation failed; the exit status says so, so that a driver never
  // takes the previous design's results for this one's.
  return 1;
}

}  // namespace

int run_stepspan() {
  BeamInput in;
  // One record file serves the input and then the result file, so that the
  // memory of the one serves the other.
  RecordFile file;
  const std::int32_t IOS = read_beam_file(file, INPUT_NAME, in);
  if (IOS != 0) return report_unreadable_input(IOS);
  file.close();

  const structural::beam::Result result = structural::beam::evaluate(design_of(in));

  file.open(records::NAMED_FILE_UNIT, OUTPUT_NAME, RecordFile::Direction::Write, false);
  records::EachFieldRendered<ResultField> fields;
  records::FormattedWriter::write_reals(file, RESULT_FORMAT, {&result.volume, 1}, fields);
  records::FormattedWriter::write_reals(file, RESULT_FORMAT, result.constraints, fields);
  file.close();
  return 0;
}

}  // namespace structural::beam::detail
