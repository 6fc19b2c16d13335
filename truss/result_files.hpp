#pragma once
// The truss program's three result files: weight.out, trussplot.out and
// barradii.out, each opened, written and closed in turn.
#include <cstddef>

#include "records/render.hpp"
#include "truss/plot_path.hpp"
#include "truss/statik.hpp"

namespace truss {

// What the analysis hands to the result files.
struct TrussResults {
  float WEIGHT = 0.0f;
  float ANGLES[6] = {};
  float MINDIST = 0.0f;
  float MAXDIST = 0.0f;
  float FORCES[NUM_BARS] = {};
  float RADII[NUM_BARS] = {};
  float LENGTHS[NUM_BARS] = {};
};

// The records of bar number, radius and length: the last records of
// weight.out and the whole of barradii.out, laid out once for both files,
// each followed by its CR LF as in the files.
// Each is a free-form record: a blank, the bar number, two reals.
inline constexpr std::size_t RADII_RECORD_LENGTH = 1 + records::FREE_INTEGER_WIDTH + 2 * records::FREE_REAL_WIDTH;
struct RadiiRecords {
  static constexpr std::size_t STRIDE = RADII_RECORD_LENGTH + 2;
  char text[NUM_BARS * STRIDE];
  char* record(int bar) { return text + static_cast<std::size_t>(bar - 1) * STRIDE; }  // bar 1 to NUM_BARS
};
void lay_out_radii_records(const float (&RADII)[NUM_BARS], const float (&LENGTHS)[NUM_BARS],
                           RadiiRecords& records);

void write_weight_file(const TrussResults& results, const RadiiRecords& radii);
void write_plot_file(const float (&PLOTX)[PLOT_POINTS], const float (&PLOTY)[PLOT_POINTS]);
void write_radii_file(const RadiiRecords& radii);

}  // namespace truss
