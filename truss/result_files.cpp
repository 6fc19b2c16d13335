#include "truss/result_files.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/record_file.hpp"
#include "records/remembered_fields.hpp"
#include "records/render.hpp"

namespace truss {
namespace {

using records::RecordFile;

constexpr int UNIT = 10;

void open_result(RecordFile& file, const char* name) {
  file.open(UNIT, name, RecordFile::Direction::Write, false);
}

// The records below are laid out in place as FreeFormWriter lays out their
// items: a blank, then a text item as it is, an integer item in 12
// characters, a real item in 15.

// A text item alone (none for an empty record).
template <std::size_t N>
void write_text(RecordFile& file, const char (&text)[N]) {
  constexpr std::size_t length = 1 + (N - 1);
  char* out = file.record_space(length);
  out[0] = ' ';
  std::memcpy(out + 1, text, N - 1);
  file.end_record(length);
}

void write_empty(RecordFile& file) { write_text(file, ""); }

// A text item and a real item.
template <std::size_t N>
void write_labelled(RecordFile& file, const char (&text)[N], float value) {
  constexpr std::size_t length = 1 + (N - 1) + records::FREE_REAL_WIDTH;
  char* out = file.record_space(length);
  out[0] = ' ';
  std::memcpy(out + 1, text, N - 1);
  records::render_free_real(out + N, value);
  file.end_record(length);
}

// An integer item and real items: the bar and angle records.
constexpr std::size_t NUMBER_END = 1 + records::FREE_INTEGER_WIDTH;
static_assert(RADII_RECORD_LENGTH == NUMBER_END + 2 * records::FREE_REAL_WIDTH);

void lay_out_number(char* out, std::int32_t number) {
  out[0] = ' ';
  records::render_free_integer(out + 1, number);
}

// Records of a number and one real: the bar angles, the bar forces.
void write_numbered(RecordFile& file, std::int32_t number, float value) {
  constexpr std::size_t length = NUMBER_END + records::FREE_REAL_WIDTH;
  char* out = file.record_space(length);
  lay_out_number(out, number);
  records::render_free_real(out + NUMBER_END, value);
  file.end_record(length);
}

void put_radii_records(RecordFile& file, const RadiiRecords& radii) {
  file.put_records({radii.text, sizeof radii.text});
}

// (2F15.5): a point's x and y side by side.
constexpr int POINT_WIDTH = 15;
constexpr int POINT_DECIMALS = 5;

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
                           RadiiRecords& radii) {
  // Every tube has the reference radius, and many bars share a length.
  records::RememberedFields reals;
  for (std::int32_t i = 1; i <= NUM_BARS; ++i) {
    char* out = radii.record(i);
    lay_out_number(out, i);
    reals.render(out + NUMBER_END, RADII[i - 1]);
    reals.render(out + NUMBER_END + records::FREE_REAL_WIDTH, LENGTHS[i - 1]);
    out[RADII_RECORD_LENGTH] = '\r';
    out[RADII_RECORD_LENGTH + 1] = '\n';
  }
}

void write_weight_file(const TrussResults& r, const RadiiRecords& radii) {
  RecordFile file;
  open_result(file, "weight.out");
  write_text(file, "Weight output file");
  write_empty(file);
  write_labelled(file, "WEIGHT = ", r.WEIGHT);
  write_empty(file);
  write_text(file, "BAR ANGLES:");
  for (std::int32_t i = 1; i <= 6; ++i) write_numbered(file, i, r.ANGLES[i - 1]);
  write_empty(file);
  write_labelled(file, "MINDIST = ", r.MINDIST);
  write_labelled(file, "MAXDIST = ", r.MAXDIST);
  write_empty(file);
  write_text(file, "BAR FORCES:");
  for (std::int32_t i = 1; i <= NUM_BARS; ++i) write_numbered(file, i, r.FORCES[i - 1]);
  write_empty(file);
  write_text(file, "BAR RADII:");
  put_radii_records(file, radii);
  file.close();
}

void write_plot_file(const float (&PLOTX)[PLOT_POINTS], const float (&PLOTY)[PLOT_POINTS]) {
  RecordFile file;
  open_result(file, "trussplot.out");
  write_text(file, "XY COORDINATES OF TRUSS PLOTTING");
  write_empty(file);
  // Each node is visited twice by the path, and many share a coordinate.
  records::RememberedFields fields(records::FixedField(POINT_WIDTH, POINT_DECIMALS));
  for (int k = 0; k < PLOT_POINTS; ++k) {
    char* out = file.record_space(2 * POINT_WIDTH);
    fields.render(out, PLOTX[k]);
    fields.render(out + POINT_WIDTH, PLOTY[k]);
    file.end_record(2 * POINT_WIDTH);
  }
  file.close();
}

void write_radii_file(const RadiiRecords& radii) {
  RecordFile file;
  open_result(file, "barradii.out");
  put_radii_records(file, radii);
  file.close();
}

}  // namespace truss
