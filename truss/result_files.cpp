#include "truss/result_files.hpp"

#include <cstdint>

#include "records/free_form.hpp"
#include "records/record_format.hpp"

namespace truss {
namespace {

using records::FreeFormWriter;
using records::IoItem;
using records::RecordFile;

constexpr int UNIT = 10;

void open_result(RecordFile& file, const char* name) {
  file.open(UNIT, name, RecordFile::Direction::Write, false);
}

void write_text(RecordFile& file, const char* text) {
  const IoItem items[] = {IoItem::text(text)};
  FreeFormWriter::write(file, items);
}

void write_empty(RecordFile& file) { FreeFormWriter::write(file, {}); }

void write_labelled(RecordFile& file, const char* text, float value) {
  const IoItem items[] = {IoItem::text(text), IoItem::real(value)};
  FreeFormWriter::write(file, items);
}

// One record per bar: its number, then one or two of its values.
void write_bar_records(RecordFile& file, const float (&first)[NUM_BARS], const float* second) {
  for (std::int32_t i = 1; i <= NUM_BARS; ++i) {
    const float& a = first[i - 1];
    if (second == nullptr) {
      const IoItem items[] = {IoItem::integer(i), IoItem::real(a)};
      FreeFormWriter::write(file, items);
    } else {
      const IoItem items[] = {IoItem::integer(i), IoItem::real(a), IoItem::real(second[i - 1])};
      FreeFormWriter::write(file, items);
    }
  }
}

constexpr records::FieldDescriptor POINT_FIELDS[] = {records::FieldDescriptor::fixed(15, 5, 2)};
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

void write_weight_file(const TrussResults& r) {
  RecordFile file;
  open_result(file, "weight.out");
  write_text(file, "Weight output file");
  write_empty(file);
  write_labelled(file, "WEIGHT = ", r.WEIGHT);
  write_empty(file);
  write_text(file, "BAR ANGLES:");
  for (std::int32_t i = 1; i <= 6; ++i) {
    const IoItem items[] = {IoItem::integer(i), IoItem::real(r.ANGLES[i - 1])};
    FreeFormWriter::write(file, items);
  }
  write_empty(file);
  write_labelled(file, "MINDIST = ", r.MINDIST);
  write_labelled(file, "MAXDIST = ", r.MAXDIST);
  write_empty(file);
  write_text(file, "BAR FORCES:");
  write_bar_records(file, r.FORCES, nullptr);
  write_empty(file);
  write_text(file, "BAR RADII:");
  write_bar_records(file, r.RADII, r.LENGTHS);
  file.close();
}

void write_plot_file(const float (&PLOTX)[PLOT_POINTS], const float (&PLOTY)[PLOT_POINTS]) {
  RecordFile file;
  open_result(file, "trussplot.out");
  write_text(file, "XY COORDINATES OF TRUSS PLOTTING");
  write_empty(file);
  for (int k = 0; k < PLOT_POINTS; ++k) {
    const IoItem items[] = {IoItem::real(PLOTX[k]), IoItem::real(PLOTY[k])};
    records::FormattedWriter::write(file, POINT_FORMAT, items);
  }
  file.close();
}

void write_radii_file(const float (&RADII)[NUM_BARS], const float (&LENGTHS)[NUM_BARS]) {
  RecordFile file;
  open_result(file, "barradii.out");
  write_bar_records(file, RADII, LENGTHS);
  file.close();
}

}  // namespace truss
