#include "truss/truss_run.hpp"

#include <cstdint>

#include "records/free_form_reader.hpp"
#include "records/free_form_writer.hpp"
#include "truss/result_files.hpp"
#include "truss/statik.hpp"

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

void read_truss_input(RecordFile& input, TrussInput& in) {
  std::int32_t NODE_LABEL = 0;                   // labels, never looked at
  std::int32_t LOAD_LABEL = 0;
  skip_lines(input, 14);
  for (int i = 0; i < DESIGN_NODES; ++i) {
    const ReadItem items[] = {ReadItem::integer(NODE_LABEL), ReadItem::real(in.NODEX[i]), ReadItem::real(in.NODEY[i])};
    FreeFormReader::read(input, items);
  }
  skip_lines(input, 3);
  read_real(input, in.PANEL_LENGTH);
  skip_lines(input, 1);
  read_real(input, in.TRUSS_HEIGHT);
  skip_lines(input, 8);
  for (int k = 0; k < NUM_LOADS; ++k) {
    const ReadItem items[] = {ReadItem::integer(LOAD_LABEL), ReadItem::real(in.LOADS[k])};
    FreeFormReader::read(input, items);
  }
}

structural::truss::Design design_of(const TrussInput& in) {
  structural::truss::Design design;
  for (int i = 0; i < DESIGN_NODES; ++i) design.nodes[i] = {in.NODEX[i], in.NODEY[i]};
  design.panel_length = in.PANEL_LENGTH;
  design.height = in.TRUSS_HEIGHT;
  for (int k = 0; k < NUM_LOADS; ++k) design.loads[k] = in.LOADS[k];
  return design;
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
  TrussInput in;
  read_truss_input(file, in);
  file.close();

  // The files hold no soundness members: the model alone, at its own cost.
  const structural::truss::Result result = evaluate_for_files(design_of(in));

  // The bar radii records end weight.out and make up barradii.out.
  records::RecordBuffer radii;
  lay_out_radii_records(result, radii);
  write_weight_file(file, result, radii);
  write_plot_file(file, result);
  write_radii_file(file, radii);
  return 0;
}

}  // namespace structural::truss::detail
