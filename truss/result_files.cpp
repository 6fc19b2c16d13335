#include "truss/result_files.hpp"

#include <cstdint>

#include "records/free_form_writer.hpp"
#include "records/record_file.hpp"
#include "records/record_format.hpp"
#include "records/remembered_fields.hpp"

namespace truss {
namespace {

using records::FieldDescriptor;
using records::RecordFile;

void open_result(RecordFile& file, const char* name) {
  file.open(records::NAMED_FILE_UNIT, name, RecordFile::Direction::Write, false);
}

// (2F15.5): a point's x and y side by side, one record per point.
constexpr FieldDescriptor POINT_FIELDS[] = {FieldDescriptor::fixed(15, 5, 2)};
constexpr records::RecordFormat POINT_FORMAT{POINT_FIELDS};

// Design node i of the path (1-based), or a fixed node at (x, y).
struct PathPoint {
  int design_node;  // 0 for a fixed node
  float x, y;
};

// The path runs panel by panel: design node i, the chord node at 8 - i, the
// chord node at 7 - i, back to design node i, on to design node i + 1; from
// design node 6 it closes over the second wall node and the wall.
constexpr PathPoint PATH[PLOT_POINTS] = {
    {1, 0, 0}, {0, 7, 0}, {0, 6, 0}, {1, 0, 0}, {2, 0, 0}, {0, 6, 0}, {0, 5, 0},  {2, 0, 0},  {3, 0, 0},  {0, 5, 0},
    {0, 4, 0}, {3, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 3, 0}, {4, 0, 0}, {5, 0, 0},  {0, 3, 0},  {0, 2, 0},  {5, 0, 0},
    {6, 0, 0}, {0, 2, 0}, {0, 1, 0}, {6, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0}, {0, 0, -1},
};

}  // namespace

void fill_plot_points(const float (&NODEX)[DESIGN_NODES], const float (&NODEY)[DESIGN_NODES],
                      float (&PLOTX)[PLOT_POINTS], float (&PLOTY)[PLOT_POINTS]) {
  for (int k = 0; k < PLOT_POINTS; ++k) {
    const PathPoint& p = PATH[k];
    if (p.design_node == 0) {
      PLOTX[k] = p.x;
      PLOTY[k] = p.y;
    } else {
      PLOTX[k] = NODEX[p.design_node - 1];
      PLOTY[k] = -NODEY[p.design_node - 1];  // mirrored: a y of 0 becomes -0
    }
  }
}

void lay_out_radii_records(const float (&RADII)[NUM_BARS], const float (&LENGTHS)[NUM_BARS],
                           records::RecordBuffer& radii) {
  // Every tube has the reference radius, and many bars share a length.
  records::FreeFormWriter<records::RememberedFields> writer;
  for (std::int32_t i = 1; i <= NUM_BARS; ++i) writer.record(radii, i, RADII[i - 1], LENGTHS[i - 1]);
}

void write_weight_file(const TrussResults& r, const records::RecordBuffer& radii) {
  RecordFile file;
  open_result(file, "weight.out");
  records::FreeFormWriter<> writer;
  writer.record(file, "Weight output file");
  writer.record(file);
  writer.record(file, "WEIGHT = ", r.WEIGHT);
  writer.record(file);
  writer.record(file, "BAR ANGLES:");
  for (std::int32_t i = 1; i <= 6; ++i) writer.record(file, i, r.ANGLES[i - 1]);
  writer.record(file);
  writer.record(file, "MINDIST = ", r.MINDIST);
  writer.record(file, "MAXDIST = ", r.MAXDIST);
  writer.record(file);
  writer.record(file, "BAR FORCES:");
  for (std::int32_t i = 1; i <= NUM_BARS; ++i) writer.record(file, i, r.FORCES[i - 1]);
  writer.record(file);
  writer.record(file, "BAR RADII:");
  file.put_records(radii);
  file.close();
}

void write_plot_file(const float (&PLOTX)[PLOT_POINTS], const float (&PLOTY)[PLOT_POINTS]) {
  RecordFile file;
  open_result(file, "trussplot.out");
  records::FreeFormWriter<> writer;
  writer.record(file, "XY COORDINATES OF TRUSS PLOTTING");
  writer.record(file);
  float XY[2 * PLOT_POINTS];
  for (int k = 0; k < PLOT_POINTS; ++k) {
    XY[2 * k] = PLOTX[k];
    XY[2 * k + 1] = PLOTY[k];
  }
  const auto points = records::real_items(XY);
  // Each node is visited twice by the path, and many share a coordinate.
  records::RememberedFields fields(POINT_FIELDS[0].fixed_field());
  records::FormattedWriter::write(file, POINT_FORMAT, points, fields);
  file.close();
}

void write_radii_file(const records::RecordBuffer& radii) {
  RecordFile file;
  open_result(file, "barradii.out");
  file.put_records(radii);
  file.close();
}

}  // namespace truss
