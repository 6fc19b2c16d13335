#include "truss/truss_run.hpp"

#include <cstdint>

#include "records/free_form_reader.hpp"
#include "records/free_form_writer.hpp"
#include "truss/result_files.hpp"

namespace structural::truss::detail {

// The library's model alone, without the soundness members the files do
// not hold, in the standard floating-point environment
// (library/evaluate_one.hpp).
Result evaluate_for_files(const Design& design) noexcept;

namespace {

using records::FreeFormReader;
using records::ReadItem;
using records::RecordFile;

constexpr char INPUT_NAME[] = "weight.inp";

// Skipped lines are read one record each, with the failures of any read,
// and never looked at.
void skip_lines(RecordFile& input, int count) { input.skip_records(count); }

void read_real(RecordFile& input, float& value) {
  const ReadItem items[] = {ReadItem::real(value)};
  FreeFormReader::read(input, items);
}

}  // namespace

void read_truss_input(RecordFile& input, Design& design) {
  std::int32_t node_label = 0;  // labels, never looked at
  std::int32_t load_label = 0;
  skip_lines(input, 14);
  for (Point& node : design.nodes) {
    const ReadItem items[] = {ReadItem::integer(node_label), ReadItem::real(node.x), ReadItem::real(node.y)};
    FreeFormReader::read(input, items);
  }
  skip_lines(input, 3);
  read_real(input, design.panel_length);
  skip_lines(input, 1);
  read_real(input, design.height);
  skip_lines(input, 8);
  for (float& load : design.loads) {
    const ReadItem items[] = {ReadItem::integer(load_label), ReadItem::real(load)};
    FreeFormReader::read(input, items);
  }
}

int run_latticemass() {
  // One record file serves the input and, in turn, each result file.
  RecordFile file;
  if (file.open(records::NAMED_FILE_UNIT, INPUT_NAME, RecordFile::Direction::Read, true) != 0) {
    RecordFile console;
    console.open_standard_output();
    records::FreeFormWriter<>().record(console, "ERROR OPENING INPUT FILE weight.inp");
    // A failed evaluation must not look like a good one to the driver.
    return 1;
  }
  Design design;
  read_truss_input(file, design);
  file.close();

  // The files hold no soundness members: the model alone, at its own cost.
  const Result result = evaluate_for_files(design);

  // The bar radii records end weight.out and make up barradii.out.
  records::RecordBuffer radii;
  lay_out_radii_records(result, radii);
  write_weight_file(file, result, radii);
  write_plot_file(file, result);
  write_radii_file(file, radii);
  return 0;
}

}  // namespace structural::truss::detail
