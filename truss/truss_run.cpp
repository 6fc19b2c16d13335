#include "truss/truss_run.hpp"

#include "records/free_form_writer.hpp"
#include "records/record_file.hpp"
#include "truss/result_files.hpp"
#include "truss/truss_input.hpp"
#include "truss/truss_model.hpp"

namespace structural::truss::detail {

int run_latticemass() {
  // One record file serves the input and, in turn, each result file.
  records::RecordFile file;
  Design design;
  if (!read_truss_file(file, INPUT_NAME, design)) {
    records::RecordFile console;
    console.open_standard_output();
    records::FreeFormWriter<>().record(console, UNOPENED_INPUT_LINE);
    // A failed evaluation must not look like a good one to the driver.
    return 1;
  }
  file.close();

  // The model alone: the files hold no soundness members. The program runs
  // in the floating-point environment it started in, the standard one, so it
  // needs none of the library's entry points' guard.
  const Result result = evaluate_model(design);

  // The bar radii records end weight.out and make up barradii.out.
  records::RecordBuffer radii;
  lay_out_radii_records(result, radii);
  write_weight_file(file, result, radii);
  write_plot_file(file, result);
  write_radii_file(file, radii);
  return 0;
}

}  // namespace structural::truss::detail
