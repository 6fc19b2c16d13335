#pragma once
// The truss program's three result files: weight.out, trussplot.out and
// barradii.out, each opened, written and closed in turn, from the library's
// result of the design. Each is written through the run's one record file
// (closed when it is passed in), so that the memory one file's records took
// serves the next: a run touches as few pages of stack as it can.
#include <structural/truss.hpp>

#include "records/record_buffer.hpp"
#include "records/record_file.hpp"

namespace structural::truss::detail {

// The free-form records of bar number, radius and length: the last records
// of weight.out and the whole of barradii.out, laid out once for both.
void lay_out_radii_records(const Result& result, records::RecordBuffer& radii);

void write_weight_file(records::RecordFile& file, const Result& result,
                       const records::RecordBuffer& radii);
void write_plot_file(records::RecordFile& file, const Result& result);
void write_radii_file(records::RecordFile& file, const records::RecordBuffer& radii);

}  // namespace structural::truss::detail
