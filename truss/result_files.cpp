#include "truss/result_files.hpp"

#include <cstddef>
#include <cstdint>
#include <tuple>

#include "records/free_form_writer.hpp"
#include "records/real_fields.hpp"
#include "records/record_file.hpp"
#include "records/remembered_fields.hpp"

namespace structural::truss::detail {
namespace {

using records::RecordFile;

void open_result(RecordFile& file, const char* name) {
  file.open(records::NAMED_FILE_UNIT, name, RecordFile::Direction::Write, false);
}

// (2F15.5): a point's x and y side by side, one record per point, each
// record laid out whole from the result's outline.
using PointField = records::FixedFieldOf<15, 5>;

}  // namespace

void lay_out_radii_records(const Result& r, records::RecordBuffer& radii) {
  // Every tube has the reference radius, and many bars share a length.
  records::FreeFormWriter<records::RememberedFields<>> writer;
  writer.records(radii, BARS_COUNT, [&](std::int32_t k) { return std::tuple{k + 1, r.radii[k], r.lengths[k]}; });
}

void write_weight_file(RecordFile& file, const Result& r, const records::RecordBuffer& radii) {
  open_result(file, "weight.out");
  records::FreeFormWriter<> writer;
  writer.record(file, "Weight output file");
  writer.record(file);
  writer.record(file, "WEIGHT = ", r.weight);
  writer.record(file);
  writer.record(file, "BAR ANGLES:");
  writer.records(file, ANGLES_COUNT,
                 [&](std::int32_t k) { return std::tuple{k + 1, r.angles[k]}; });
  writer.record(file);
  writer.record(file, "MINDIST = ", r.min_length);
  writer.record(file, "MAXDIST = ", r.max_length);
  writer.record(file);
  writer.record(file, "BAR FORCES:");
  writer.records(file, BARS_COUNT, [&](std::int32_t k) { return std::tuple{k + 1, r.forces[k]}; });
  writer.record(file);
  writer.record(file, "BAR RADII:");
  file.put_records(radii);
  file.close();
}

void write_plot_file(RecordFile& file, const Result& r) {
  open_result(file, "trussplot.out");
  records::FreeFormWriter<> writer;
  writer.record(file, "XY COORDINATES OF TRUSS PLOTTING");
  writer.record(file);
  // Each node is visited twice by the path, and many share a coordinate.
  records::RememberedFields<PointField> fields;
  file.lay_out_records(OUTLINE_POINTS, 2 * PointField::WIDTH, [&](std::size_t k, char* out) {
    fields.render(out, r.outline[k].x);
    fields.render(out + PointField::WIDTH, r.outline[k].y);
  });
  file.close();
}

void write_radii_file(RecordFile& file, const records::RecordBuffer& radii) {
  open_result(file, "barradii.out");
  file.put_records(radii);
  file.close();
}

}  // namespace structural::truss::detail
