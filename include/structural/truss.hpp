#pragma once
// The planar cantilever truss of latticemass, as a library.
//
// Seven panels stand out from a wall: a straight chord of eight nodes on
// y = 0 (node 1 at the free tip, x = 7 panel lengths, node 14 on the wall), a
// shaped chord of the six design nodes 3, 5, ..., 13 and node 15 on the wall
// at the truss height. x grows from the wall towards the tip, y is vertical.
// Units are metres, newtons and pascals; weights are in kilograms. evaluate()
// gives exactly the values latticemass writes to weight.out, trussplot.out
// and barradii.out for the same design: the same single-precision bits, on
// every build of the library.
//
// No arithmetic happens in this header: every value is computed inside the
// compiled library, whatever floating-point flags the caller is built with.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace structural::truss {

inline constexpr int NODES = 15;
inline constexpr int BARS_COUNT = 27;
inline constexpr int DESIGN_NODES_COUNT = 6;
inline constexpr int LOADS = 7;
inline constexpr int ANGLES_COUNT = 6;
inline constexpr int OUTLINE_POINTS = 28;

template <class T>
struct BasicPoint {
  T x, y;
};
using Point = BasicPoint<float>;
using PointD = BasicPoint<double>;

// One design, as weight.inp gives it. Design (single precision) is what
// latticemass reads and evaluate() takes; DesignD (double precision) is what
// derivatives() takes, so that an optimiser's double-precision vector is
// used as given. A Design converts to a DesignD exactly.
template <class T>
struct BasicDesign {
  // x and y factors of design nodes 1 to 6 (truss nodes 3, 5, ..., 13): node
  // 2k+1 stands at x = nodes[k-1].x x panel_length, y = nodes[k-1].y x height.
  std::array<BasicPoint<T>, DESIGN_NODES_COUNT> nodes{};
  T panel_length = 1, height = 1;
  // Loads 1 to 7 along y, at nodes LOADED_NODES (load 1 at the free tip); a
  // positive load acts towards +y.
  std::array<T, LOADS> loads{};

  template <class U>
    requires std::same_as<T, float> && std::same_as<U, double>
  operator BasicDesign<U>() const noexcept {
    BasicDesign<U> wide;
    for (int k = 0; k < DESIGN_NODES_COUNT; ++k) wide.nodes[k] = {nodes[k].x, nodes[k].y};
    wide.panel_length = panel_length;
    wide.height = height;
    for (int m = 0; m < LOADS; ++m) wide.loads[m] = loads[m];
    return wide;
  }
};
using Design = BasicDesign<float>;
using DesignD = BasicDesign<double>;

// How a bar was sized.
enum class BarKind : std::uint8_t {
  rod = 0,   // solid circular rod; its radius is its own
  tube = 1,  // thin-walled tube of wall 0.001; its reported radius is the
             // reference radius, not a radius of its own
};

// The guards of the analysis: where a degenerate shape would divide by zero
// or take the root of a negative number, the analysis puts a fixed value in
// and goes on. A result with any flag set is the program's result too, but
// it comes from such a replacement, not from the truss's statics alone.
enum Guard : std::uint32_t {
  // Node 3 lies on the straight chord (y = 0 exactly): bar 1 is given the
  // force 1.0e6 instead of dividing by its zero lever arm.
  tip_on_chord = 1u << 0,
  // A straight-chord lever arm (the height of node 5, 7, ..., 13 or 15) below
  // 1e-6 was raised to 1e-6: the straight-chord force of that panel is of the
  // order of 1e6 times its load moment.
  lever_floor = 1u << 1,
  // A panel triangle (or the tip triangle) was flat or nearly so: its squared
  // area term fell below 1e-8 and was raised to it, which keeps the altitudes,
  // and the forces divided by them, finite but large.
  area_floor = 1u << 2,
  // A bar shorter than 1e-8 that an altitude stands on was lengthened to
  // 1e-8; lengths, min_length and the weight see the raised length.
  length_floor = 1u << 3,
  // A tip or diagonal bar stands vertical (its two ends have the same x): its
  // angle is 90 degrees, set without forming the quotient.
  vertical_angle = 1u << 4,
  // A tube's inner radius did not settle within 25 Newton updates; the 25th
  // value is used, as in the program.
  tube_unsettled = 1u << 5,
};
inline constexpr std::uint32_t ALL_GUARDS = (1u << 6) - 1;

struct Result {
  float weight;  // total weight of the 27 sized bars, kg
  // Angles in degrees, 0 to 180, of bars ANGLE_BARS (the tip bar and the five
  // diagonals of panels 1 to 5) against the straight chord.
  std::array<float, ANGLES_COUNT> angles;
  float min_length, max_length;  // shortest and longest bar, after the floors
  // Per bar, bars 1 to 27 in the order of BARS:
  std::array<float, BARS_COUNT> forces;   // axial force, N, positive in compression
  std::array<float, BARS_COUNT> radii;    // rod: its radius; tube: reference_radius
  std::array<float, BARS_COUNT> lengths;  // m, as sized (after the length floor)
  std::array<Point, NODES> node_positions;  // nodes 1 to 15 as the analysis placed them
  // The plot path, as trussplot.out holds it: in design factors (not scaled
  // by panel length and height) and mirrored about the straight chord (y
  // negated), each consecutive pair the two ends of one bar.
  std::array<Point, OUTLINE_POINTS> outline;
  std::uint32_t guards;  // the Guard flags that acted, 0 for none
  // Added for callers (not in the program's files):
  std::array<BarKind, BARS_COUNT> kinds;  // rod or tube, per bar
  float reference_radius;  // largest solid-rod radius of the first sizing pass;
                           // no bar is thinner than 0.2 times it
  // Per bar, as sized:
  std::array<float, BARS_COUNT> inner_radii;  // tube: its inner radius, raised to
                                              // the lower limit; rod: 0
  std::array<float, BARS_COUNT> bar_weights;  // kg; weight is their sum, added
                                              // in bar order in single precision
  // Soundness (not in the program's files): the largest force left over at
  // a node (all of it at nodes 1 to 13, the y part at node 15, none at the
  // pinned node 14) by the forces, loads and bar directions, over the largest
  // |force|; about 1e-7 when the forces balance, of order one when they do
  // not. 0 when every force and load is 0, NaN when a force is NaN.
  float equilibrium_residual;
  // True exactly when the shape conditions under which the forces are the
  // truss's statics hold (docs/models.md, "Soundness": design nodes above
  // the chord, x strictly decreasing along nodes 3, 5, ..., 15,
  // each panel's chord node below its shaped-chord bar, no flat triangle),
  // no guard replaced a value (tip_on_chord, lever_floor, area_floor,
  // length_floor; vertical_angle and tube_unsettled replace none), the
  // weight is finite and the forces balance: equilibrium_residual at most
  // SOUND_RESIDUAL.
  bool sound;
};

// First and second end node of bars 1 to 27 (1-based node numbers). Bars 1
// and 2 close the tip triangle; panel k = 1..6 has the post 4k-1 (2k, 2k+1),
// the straight chord 4k (2k, 2k+2), the diagonal 4k+1 (2k, 2k+3) and the
// shaped chord 4k+2 (2k+1, 2k+3); bar 27 is the post on the wall.
inline constexpr std::array<std::array<int, 2>, BARS_COUNT> BARS = {{
    {1, 2},   {1, 3},   {2, 3},   {2, 4},   {2, 5},   {3, 5},   {4, 5},
    {4, 6},   {4, 7},   {5, 7},   {6, 7},   {6, 8},   {6, 9},   {7, 9},
    {8, 9},   {8, 10},  {8, 11},  {9, 11},  {10, 11}, {10, 12}, {10, 13},
    {11, 13}, {12, 13}, {12, 14}, {12, 15}, {13, 15}, {14, 15},
}};
// Truss nodes of design nodes 1 to 6.
inline constexpr std::array<int, DESIGN_NODES_COUNT> DESIGN_NODES = {3, 5, 7, 9, 11, 13};
// Nodes carrying loads 1 to 7.
inline constexpr std::array<int, LOADS> LOADED_NODES = {1, 2, 4, 6, 8, 10, 12};
// The supports on the wall: node 14 is held in x and y, node 15 in x only.
inline constexpr int PINNED_NODE = 14;
inline constexpr int ROLLER_NODE = 15;
inline constexpr std::array<int, 2> SUPPORTS = {PINNED_NODE, ROLLER_NODE};
// Bars whose angles Result::angles gives.
inline constexpr std::array<int, ANGLES_COUNT> ANGLE_BARS = {2, 5, 9, 13, 17, 21};

// Material and section data of the bar sizing.
inline constexpr float ALLOWABLE_STRESS = 1.427e8f;  // Pa
inline constexpr float MODULUS = 2.1e11f;            // Pa
inline constexpr float DENSITY = 7850.0f;            // kg per cubic metre
inline constexpr float TUBE_WALL = 0.001f;           // m
inline constexpr float MIN_RADIUS_FRACTION = 0.2f;   // of the reference radius

// The largest equilibrium_residual of a sound result: a thousandth of the
// largest bar force. Well-shaped designs balance to a few 1e-7 of it, the
// worst of 223,424 under random loads to 2.0e-4 (docs/models.md,
// "Soundness"); a result above it has forces that are not the truss's
// statics to three digits, as near the chord, where the single-precision
// forces of a thin tip triangle lose their balance.
inline constexpr float SOUND_RESIDUAL = 1e-3f;

// Evaluates one design. Never fails: zero, negative, infinite and NaN values
// give the values the arithmetic gives, as in the program.
Result evaluate(const Design& design) noexcept;

// Evaluates designs[i] into results[i] for every i, on `threads` threads
// (0: one per core, structural::cores() in <structural/threads.hpp>; a
// batch too small to gain from more runs on fewer, the smallest on the
// caller's thread alone). The same bits as the single form, whatever the
// thread count. Throws std::invalid_argument, before any work, when the spans
// differ in size. A thread the system will not start is done without: the
// batch runs on those that did, the caller's at the least.
void evaluate(std::span<const Design> designs, std::span<Result> results, unsigned threads = 1);

// The model in double precision and its exact first derivatives. The values
// are those of evaluate() computed by the same formulas in the same order
// without rounding to single precision (they agree with evaluate()'s to its
// rounding; a tube's inner radius is the root of its buckling equation to
// double precision). Each d_ member holds the partial derivatives of its
// value with respect to the 21 design values in weight.inp's order:
//   0..11   x and y factor of design node 1, of node 2, ..., of node 6
//   12, 13  panel length, truss height
//   14..20  loads 1 to 7
// Where the model is not differentiable (the larger of two radii, a bar's
// kind, the lower radius limit, the shortest and longest bar, the guards'
// floors, an angle of exactly 90 degrees) they are those of the branch the
// model takes at that design.
inline constexpr int DESIGN_VALUES = 2 * DESIGN_NODES_COUNT + 2 + LOADS;
struct Derivatives {
  double weight;
  std::array<double, ANGLES_COUNT> angles;
  double min_length, max_length;
  std::array<double, BARS_COUNT> forces;
  std::array<double, BARS_COUNT> radii;
  std::array<double, BARS_COUNT> lengths;
  std::uint32_t guards;  // the Guard flags that acted in the double instance
  std::array<double, DESIGN_VALUES> d_weight;
  std::array<std::array<double, DESIGN_VALUES>, ANGLES_COUNT> d_angles;
  std::array<double, DESIGN_VALUES> d_min_length;
  std::array<double, DESIGN_VALUES> d_max_length;
  std::array<std::array<double, DESIGN_VALUES>, BARS_COUNT> d_forces;
  std::array<std::array<double, DESIGN_VALUES>, BARS_COUNT> d_radii;
  std::array<std::array<double, DESIGN_VALUES>, BARS_COUNT> d_lengths;
};

// The double-precision values and derivatives of one design. Never fails.
Derivatives derivatives(const DesignD& design) noexcept;

// derivatives() of designs[i] into results[i] for every i, on `threads`
// threads (0: one per core), as the batch form of evaluate(): the same bits
// whatever the thread count, std::invalid_argument when the spans differ in
// size; threads that cannot start are done without, as there.
void derivatives(std::span<const DesignD> designs, std::span<Derivatives> results, unsigned threads = 1);

// How many designs make a thread of a batch worth starting: about a
// millisecond of one thread's work (an evaluation takes some 2 us, its
// derivatives about five times that). A caller choosing the thread count
// gives each thread at least this many; the Python package does.
inline constexpr std::size_t DESIGNS_PER_THREAD = 512;
inline constexpr std::size_t DERIVATIVES_PER_THREAD = 100;

}  // namespace structural::truss
