#pragma once
// The truss program's three result files: weight.out, trussplot.out and
// barradii.out, each opened, written and closed in turn.
#include "records/record_buffer.hpp"
#include "truss/statik.hpp"

namespace truss {

inline constexpr int DESIGN_NODES = 6;
inline constexpr int PLOT_POINTS = 28;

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

// The plot path in design units, mirrored about the straight chord: 28
// points, each consecutive pair the two ends of one bar.
void fill_plot_points(const float (&NODEX)[DESIGN_NODES], const float (&NODEY)[DESIGN_NODES],
                      float (&PLOTX)[PLOT_POINTS], float (&PLOTY)[PLOT_POINTS]);

// The free-form records of bar number, radius and length: the last records
// of weight.out and the whole of barradii.out, laid out once for both.
void lay_out_radii_records(const float (&RADII)[NUM_BARS], const float (&LENGTHS)[NUM_BARS],
                           records::RecordBuffer& radii);

void write_weight_file(const TrussResults& results, const records::RecordBuffer& radii);
void write_plot_file(const float (&PLOTX)[PLOT_POINTS], const float (&PLOTY)[PLOT_POINTS]);
void write_radii_file(const records::RecordBuffer& radii);

}  // namespace truss
