// The C interface (<structural/structural.h>) over the C++ library: each
// function converts the caller's plain structs to the library's, calls the
// library's own entry point and converts back. Every value comes from the
// same code as the C++ API's, so the bits are the same; nothing throws
// across the interface (a batch's exceptions become statuses here).
#include <structural/beam.hpp>
#include <structural/beam_problem.hpp>
#include <structural/structural.h>
#include <structural/truss.hpp>
#include <structural/truss_problem.hpp>

#include <cmath>
#include <cstddef>
#include <new>
#include <span>
#include <stdexcept>
#include <system_error>
#include <type_traits>

#include "beam/beam_model.hpp"
#include "library/batch.hpp"
#include "library/evaluate_one.hpp"
#include "library/fp_environment.hpp"

namespace {

// ---- The layout the header states: every size and offset. ----

template <class T>
constexpr bool plain = std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>;

// Standard layout is what makes offsetof dependable and the struct the same to C and C++. The
// exact size catches an added field or new padding, and #type puts the struct's name into the
// compiler's message. A mismatch stops the build, before a caller could read shifted fields.
#define STRUCTURAL_LAYOUT(type, size) static_assert(plain<type> && sizeof(type) == (size), #type)
// The size alone would miss two members of equal size trading places: heights and widths of
// structural_beam_design could be swapped and still make 40 bytes, but then their offsets would no
// longer be 0 and 20.
#define STRUCTURAL_AT(type, member, offset) static_assert(offsetof(type, member) == (offset), #type "." #member)

// Every number below counts in floats of 4 bytes and doubles of 8. The alignment of double may be
// smaller than 8, as on some 32-bit platforms, because the structs place their doubles at
// multiples of 8 without help from padding.
static_assert(sizeof(float) == 4 && sizeof(double) == 8 && alignof(double) <= 8);

// Two arrays of five floats: 5 * 4 = 20 bytes of heights, then 20 of widths.
STRUCTURAL_LAYOUT(structural_beam_design, 40);
STRUCTURAL_AT(structural_beam_design, heights, 0);
STRUCTURAL_AT(structural_beam_design, widths, 20);

// One float and 21 constraints: 4 + 21 * 4 = 88.
STRUCTURAL_LAYOUT(structural_beam_result, 88);
STRUCTURAL_AT(structural_beam_result, volume, 0);
STRUCTURAL_AT(structural_beam_result, constraints, 4);

STRUCTURAL_LAYOUT(structural_beam_design_d, 80);
STRUCTURAL_AT(structural_beam_design_d, heights, 0);
STRUCTURAL_AT(structural_beam_design_d, widths, 40);

// In doubles: the volume, 21 constraints, 10 derivatives of the volume and 21 rows of 10, so 8 +
// 168 + 80 + 1680 = 1936. The last block starts at 8 + 168 + 80 = 256.
STRUCTURAL_LAYOUT(structural_beam_derivatives, 1936);
STRUCTURAL_AT(structural_beam_derivatives, volume, 0);
STRUCTURAL_AT(structural_beam_derivatives, constraints, 8);
STRUCTURAL_AT(structural_beam_derivatives, d_volume, 176);
STRUCTURAL_AT(structural_beam_derivatives, d_constraints, 256);

// 21 floats in all: six nodes of two coordinates (48 bytes), the panel length, the height and
// seven loads (28 bytes), which gives 84. The _d form below has the same order in doubles, so each
// of its offsets is twice the one here.
STRUCTURAL_LAYOUT(structural_truss_design, 84);
STRUCTURAL_AT(structural_truss_design, nodes, 0);
STRUCTURAL_AT(structural_truss_design, panel_length, 48);
STRUCTURAL_AT(structural_truss_design, height, 52);
STRUCTURAL_AT(structural_truss_design, loads, 56);

STRUCTURAL_LAYOUT(structural_truss_design_d, 168);
STRUCTURAL_AT(structural_truss_design_d, nodes, 0);
STRUCTURAL_AT(structural_truss_design_d, panel_length, 96);
STRUCTURAL_AT(structural_truss_design_d, height, 104);
STRUCTURAL_AT(structural_truss_design_d, loads, 112);

// Every element takes 4 bytes, so the members follow each other with no padding. The per-bar
// arrays are 27 * 4 = 108 bytes each, as from forces at 36 to radii at 144; the 15 node positions
// take 15 * 2 * 4 = 120 and the 28 outline points 224.
STRUCTURAL_LAYOUT(structural_truss_result, 1044);
STRUCTURAL_AT(structural_truss_result, weight, 0);
STRUCTURAL_AT(structural_truss_result, angles, 4);
STRUCTURAL_AT(structural_truss_result, min_length, 28);
STRUCTURAL_AT(structural_truss_result, max_length, 32);
STRUCTURAL_AT(structural_truss_result, forces, 36);
STRUCTURAL_AT(structural_truss_result, radii, 144);
STRUCTURAL_AT(structural_truss_result, lengths, 252);
STRUCTURAL_AT(structural_truss_result, node_positions, 360);
STRUCTURAL_AT(structural_truss_result, outline, 480);
STRUCTURAL_AT(structural_truss_result, guards, 704);
STRUCTURAL_AT(structural_truss_result, kinds, 708);
STRUCTURAL_AT(structural_truss_result, reference_radius, 816);
STRUCTURAL_AT(structural_truss_result, inner_radii, 820);
STRUCTURAL_AT(structural_truss_result, bar_weights, 928);
STRUCTURAL_AT(structural_truss_result, equilibrium_residual, 1036);
STRUCTURAL_AT(structural_truss_result, sound, 1040);

// Each derivative row has 21 doubles, 168 bytes, one for each design value. A block for the 27
// bars is therefore 27 * 168 = 4536 bytes: d_forces at 2240, d_radii at 6776, d_lengths at 11312,
// and the end at 15848.
STRUCTURAL_LAYOUT(structural_truss_derivatives, 15848);
STRUCTURAL_AT(structural_truss_derivatives, weight, 0);
STRUCTURAL_AT(structural_truss_derivatives, angles, 8);
STRUCTURAL_AT(structural_truss_derivatives, min_length, 56);
STRUCTURAL_AT(structural_truss_derivatives, max_length, 64);
STRUCTURAL_AT(structural_truss_derivatives, forces, 72);
STRUCTURAL_AT(structural_truss_derivatives, radii, 288);
STRUCTURAL_AT(structural_truss_derivatives, lengths, 504);
STRUCTURAL_AT(structural_truss_derivatives, guards, 720);
// guards and reserved together fill 8 bytes, so d_weight starts at a multiple of 8 whatever
// alignment the platform gives a double.
STRUCTURAL_AT(structural_truss_derivatives, reserved, 724);
STRUCTURAL_AT(structural_truss_derivatives, d_weight, 728);
STRUCTURAL_AT(structural_truss_derivatives, d_angles, 896);
STRUCTURAL_AT(structural_truss_derivatives, d_min_length, 1904);
STRUCTURAL_AT(structural_truss_derivatives, d_max_length, 2072);
STRUCTURAL_AT(structural_truss_derivatives, d_forces, 2240);
STRUCTURAL_AT(structural_truss_derivatives, d_radii, 6776);
STRUCTURAL_AT(structural_truss_derivatives, d_lengths, 11312);

STRUCTURAL_LAYOUT(structural_beam_problem_values, 176);
STRUCTURAL_AT(structural_beam_problem_values, objective, 0);
STRUCTURAL_AT(structural_beam_problem_values, constraints, 8);

// Single and double precision are mixed here: nine floats end at 36, and reserved takes the 4
// bytes up to 40, where six doubles begin. Without it that gap would be padding on some platforms
// and absent on others.
STRUCTURAL_LAYOUT(structural_truss_problem_settings, 88);
STRUCTURAL_AT(structural_truss_problem_settings, panel_length, 0);
STRUCTURAL_AT(structural_truss_problem_settings, height, 4);
STRUCTURAL_AT(structural_truss_problem_settings, loads, 8);
STRUCTURAL_AT(structural_truss_problem_settings, reserved, 36);
STRUCTURAL_AT(structural_truss_problem_settings, min_length, 40);
STRUCTURAL_AT(structural_truss_problem_settings, max_length, 48);
STRUCTURAL_AT(structural_truss_problem_settings, height_margin, 56);
STRUCTURAL_AT(structural_truss_problem_settings, step_margin, 64);
STRUCTURAL_AT(structural_truss_problem_settings, clearance_margin, 72);
STRUCTURAL_AT(structural_truss_problem_settings, shape_margin, 80);

// The objective and 27 constraints in doubles take 224 bytes; sound and guards, 4 bytes each,
// close the struct at 232, a multiple of 8, so no tail padding follows.
STRUCTURAL_LAYOUT(structural_truss_problem_values, 232);
STRUCTURAL_AT(structural_truss_problem_values, objective, 0);
STRUCTURAL_AT(structural_truss_problem_values, constraints, 8);
STRUCTURAL_AT(structural_truss_problem_values, sound, 224);
STRUCTURAL_AT(structural_truss_problem_values, guards, 228);

STRUCTURAL_LAYOUT(structural_beam_problem_derivatives, 1936);
STRUCTURAL_AT(structural_beam_problem_derivatives, objective, 0);
STRUCTURAL_AT(structural_beam_problem_derivatives, constraints, 8);
STRUCTURAL_AT(structural_beam_problem_derivatives, d_objective, 176);
STRUCTURAL_AT(structural_beam_problem_derivatives, d_constraints, 256);

// With 12 variables a row is 96 bytes: the objective's row runs from 224 to 320 and the 27
// constraint rows take 27 * 96 = 2592, up to 2912. guards and reserved then bring the size to a
// multiple of 8.
STRUCTURAL_LAYOUT(structural_truss_problem_derivatives, 2920);
STRUCTURAL_AT(structural_truss_problem_derivatives, objective, 0);
STRUCTURAL_AT(structural_truss_problem_derivatives, constraints, 8);
STRUCTURAL_AT(structural_truss_problem_derivatives, d_objective, 224);
STRUCTURAL_AT(structural_truss_problem_derivatives, d_constraints, 320);
STRUCTURAL_AT(structural_truss_problem_derivatives, guards, 2912);
STRUCTURAL_AT(structural_truss_problem_derivatives, reserved, 2916);

#undef STRUCTURAL_LAYOUT
#undef STRUCTURAL_AT

// The counts of the header are the library's.
namespace beam = structural::beam;
namespace truss = structural::truss;
// The copies below run to the library's counts and write into arrays sized by the header's, so a
// count changed on one side alone would write past a caller's array or leave part of it unset.
// These checks turn that into a build error.
static_assert(STRUCTURAL_BEAM_SEGMENTS == beam::SEGMENTS && STRUCTURAL_BEAM_CONSTRAINTS == beam::CONSTRAINTS &&
              STRUCTURAL_BEAM_DESIGN_VALUES == beam::DESIGN_VALUES);
static_assert(STRUCTURAL_TRUSS_NODES == truss::NODES && STRUCTURAL_TRUSS_BARS == truss::BARS_COUNT &&
              STRUCTURAL_TRUSS_DESIGN_NODES == truss::DESIGN_NODES_COUNT && STRUCTURAL_TRUSS_LOADS == truss::LOADS &&
              STRUCTURAL_TRUSS_ANGLES == truss::ANGLES_COUNT &&
              STRUCTURAL_TRUSS_OUTLINE_POINTS == truss::OUTLINE_POINTS &&
              STRUCTURAL_TRUSS_DESIGN_VALUES == truss::DESIGN_VALUES);
// The conversions pass guards on unchanged, with no table between the two sets of constants, so a
// C caller can test it against the header's names just when the numbers are the same.
static_assert(STRUCTURAL_TRUSS_TIP_ON_CHORD == truss::tip_on_chord && STRUCTURAL_TRUSS_LEVER_FLOOR == truss::lever_floor &&
              STRUCTURAL_TRUSS_AREA_FLOOR == truss::area_floor && STRUCTURAL_TRUSS_LENGTH_FLOOR == truss::length_floor &&
              STRUCTURAL_TRUSS_VERTICAL_ANGLE == truss::vertical_angle &&
              STRUCTURAL_TRUSS_TUBE_UNSETTLED == truss::tube_unsettled);
// put casts a bar's kind straight to an integer, so the header's two numbers have to be the
// enumerators' own values.
static_assert(STRUCTURAL_TRUSS_ROD == unsigned(truss::BarKind::rod) && STRUCTURAL_TRUSS_TUBE == unsigned(truss::BarKind::tube));
// The variable count is also the stride of the batches: the vector of item i begins at x + i *
// VARIABLES, and a caller lays out its array by the header's count.
static_assert(STRUCTURAL_BEAM_PROBLEM_VARIABLES == beam::problem::VARIABLES &&
              STRUCTURAL_BEAM_PROBLEM_CONSTRAINTS == beam::CONSTRAINTS);
static_assert(STRUCTURAL_TRUSS_PROBLEM_VARIABLES == truss::problem::VARIABLES &&
              STRUCTURAL_TRUSS_PROBLEM_CONSTRAINTS == truss::problem::CONSTRAINTS);

// ---- Conversions between the header's structs and the library's. ----

template <class T, class Source>
void copy_array(T* to, const Source& from) {
  // The source sets the length, and the destination is a bare pointer that cannot be checked, so
  // it must have room for from.size() elements. The static assertions on the counts are what
  // guarantee this for the arrays of the C structs.
  for (std::size_t k = 0; k < from.size(); ++k) to[k] = from[k];
}

// Returns a copy, so the caller's struct has been read completely before a result is written.
beam::DesignD library_design(const structural_beam_design_d& d) noexcept {
  beam::DesignD r;
  for (int k = 0; k < beam::SEGMENTS; ++k) {
    r.heights[k] = d.heights[k];
    r.widths[k] = d.widths[k];
  }
  return r;
}

// T is the precision wanted and is named at the call; C is deduced from the argument. The float
// and the double struct share their member names, so one body serves both: float for the
// evaluation, double for the derivatives.
template <class T, class C>
truss::BasicDesign<T> library_truss_design(const C& d) noexcept {
  truss::BasicDesign<T> r;
  // In the C struct a node is a row of two numbers, the first coordinate at [0] and the second at
  // [1], and the library's node is filled in that order.
  for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) r.nodes[k] = {d.nodes[k][0], d.nodes[k][1]};
  r.panel_length = d.panel_length;
  r.height = d.height;
  for (int m = 0; m < truss::LOADS; ++m) r.loads[m] = d.loads[m];
  return r;
}

// The put overloads are chosen by the library's type, so an entry point writes put(result, *out)
// whatever it computed. Each must set every member of its C struct, since the caller's memory may
// be uninitialised and a member forgotten here would keep whatever was there.
void put(const beam::Derivatives& from, structural_beam_derivatives& to) noexcept {
  to.volume = from.volume;
  copy_array(to.constraints, from.constraints);
  copy_array(to.d_volume, from.d_volume);
  // Row i belongs to constraint i and its columns follow the order of the design values, which the
  // copy keeps.
  for (int i = 0; i < beam::CONSTRAINTS; ++i) copy_array(to.d_constraints[i], from.d_constraints[i]);
}

// N comes from the library's array alone, as the pointer carries no row count. The destination
// must have at least N rows, for example 15 for node_positions.
template <std::size_t N>
void put_points(float (*to)[2], const std::array<truss::Point, N>& from) noexcept {
  for (std::size_t k = 0; k < N; ++k) {
    to[k][0] = from[k].x;
    to[k][1] = from[k].y;
  }
}

void put(const truss::Result& from, structural_truss_result& to) noexcept {
  to.weight = from.weight;
  copy_array(to.angles, from.angles);
  to.min_length = from.min_length;
  to.max_length = from.max_length;
  copy_array(to.forces, from.forces);
  copy_array(to.radii, from.radii);
  copy_array(to.lengths, from.lengths);
  put_points(to.node_positions, from.node_positions);
  put_points(to.outline, from.outline);
  to.guards = from.guards;
  // The kinds are enumerators, which do not convert to an integer by themselves when the
  // enumeration is scoped, so this array is cast element by element and cannot go through
  // copy_array.
  for (int b = 0; b < truss::BARS_COUNT; ++b) to.kinds[b] = static_cast<std::uint32_t>(from.kinds[b]);
  to.reference_radius = from.reference_radius;
  copy_array(to.inner_radii, from.inner_radii);
  copy_array(to.bar_weights, from.bar_weights);
  to.equilibrium_residual = from.equilibrium_residual;
  // The C field is a 4-byte integer, so the truth value is written as exactly 1 or 0.
  to.sound = from.sound ? 1u : 0u;
}

// M is deduced from the destination's rows and from the source's, so rows of different width do
// not compile. The number of rows N is known from the source alone and rests on the count
// assertions above.
template <std::size_t N, std::size_t M>
void put_rows(double (*to)[M], const std::array<std::array<double, M>, N>& from) noexcept {
  for (std::size_t i = 0; i < N; ++i) copy_array(to[i], from[i]);
}

void put(const truss::Derivatives& from, structural_truss_derivatives& to) noexcept {
  to.weight = from.weight;
  copy_array(to.angles, from.angles);
  to.min_length = from.min_length;
  to.max_length = from.max_length;
  copy_array(to.forces, from.forces);
  copy_array(to.radii, from.radii);
  copy_array(to.lengths, from.lengths);
  to.guards = from.guards;
  // Written so that the struct has no bytes left over from the caller's memory: two equal results
  // then compare equal byte for byte in this field too.
  to.reserved = 0;
  copy_array(to.d_weight, from.d_weight);
  put_rows(to.d_angles, from.d_angles);
  copy_array(to.d_min_length, from.d_min_length);
  copy_array(to.d_max_length, from.d_max_length);
  put_rows(to.d_forces, from.d_forces);
  put_rows(to.d_radii, from.d_radii);
  put_rows(to.d_lengths, from.d_lengths);
}

void put(const beam::problem::Values& from, structural_beam_problem_values& to) noexcept {
  to.objective = from.objective;
  copy_array(to.constraints, from.constraints);
}

void put(const truss::problem::Values& from, structural_truss_problem_values& to) noexcept {
  to.objective = from.objective;
  copy_array(to.constraints, from.constraints);
  // sound and guards travel with the numbers so that a C caller can judge the values it was given;
  // the status returned by the entry point does not reflect either of them.
  to.sound = from.sound ? 1u : 0u;
  to.guards = from.guards;
}

void put(const beam::problem::Derivatives& from, structural_beam_problem_derivatives& to) noexcept {
  to.objective = from.objective;
  copy_array(to.constraints, from.constraints);
  copy_array(to.d_objective, from.d_objective);
  // The library's array gives the number of rows, and each row copies as many entries as the
  // problem has variables.
  for (std::size_t i = 0; i < from.d_constraints.size(); ++i) copy_array(to.d_constraints[i], from.d_constraints[i]);
}

void put(const truss::problem::Derivatives& from, structural_truss_problem_derivatives& to) noexcept {
  to.objective = from.objective;
  copy_array(to.constraints, from.constraints);
  copy_array(to.d_objective, from.d_objective);
  for (std::size_t i = 0; i < from.d_constraints.size(); ++i) copy_array(to.d_constraints[i], from.d_constraints[i]);
  to.guards = from.guards;
  to.reserved = 0;
}

// A problem's sparsity pattern as 0 and 1.
template <std::size_t V, std::size_t C>
structural_status put_pattern(const std::array<bool, V>& objective,
                              const std::array<std::array<bool, V>, C>& constraints, std::uint32_t* to_objective,
                              std::uint32_t (*to_constraints)[V]) noexcept {
  // Both pointers are tested before the first write, so a failed call leaves both arrays as they
  // were. V is shared by the source and the destination's row type, so a wrong column count is a
  // compile error.
  if (to_objective == nullptr || to_constraints == nullptr) return STRUCTURAL_NULL_POINTER;
  // Entry j stands for variable j, in the order of the variable names; in the matrix below, row i
  // is constraint i.
  for (std::size_t j = 0; j < V; ++j) to_objective[j] = objective[j] ? 1u : 0u;
  for (std::size_t i = 0; i < C; ++i)
    for (std::size_t j = 0; j < V; ++j) to_constraints[i][j] = constraints[i][j] ? 1u : 0u;
  return STRUCTURAL_OK;
}

// The settings of the truss problem, or false when they are outside the
// range the header states.
// The C settings as the library's, checked by the library's own check of
// them (the box is the default one: the C struct does not carry it).
bool library_settings(const structural_truss_problem_settings& s, truss::problem::Settings& to) noexcept {
  // A nonzero value means that the caller did not fill in the struct, or expects a meaning this
  // code does not have. Refusing it keeps the field free for later use, and
  // structural_truss_problem_default_settings sets the zero needed here.
  if (s.reserved != 0) return false;
  to.panel_length = s.panel_length;
  to.height = s.height;
  for (int m = 0; m < truss::LOADS; ++m) to.loads[m] = s.loads[m];
  to.min_length = s.min_length;
  to.max_length = s.max_length;
  to.height_margin = s.height_margin;
  to.step_margin = s.step_margin;
  to.clearance_margin = s.clearance_margin;
  to.shape_margin = s.shape_margin;
  // An empty answer from the check means accepted. By now the fields of to have been overwritten
  // even when the settings are refused, so a caller may use it after true and must drop it after
  // false. The members not assigned above keep what to held on entry, which is why callers pass a
  // freshly made Settings.
  return truss::problem::check(to).empty();
}

// ---- Batches: every item through the same evaluation as the single form,
// on the library's slices; an exception becomes a status. ----

template <class Item>
structural_status in_slices(const char* caller, std::size_t count, std::uint32_t threads, Item item) noexcept {
  // This function is noexcept and is called from C, so an exception that got past the handlers
  // would end the process. The statuses do not tell which items were finished, so after a failure
  // the results have to be treated as incomplete.
  try {
    structural::detail::for_each_in_slices(caller, count, threads, item);
    return STRUCTURAL_OK;
  } catch (const std::system_error&) {
    // std::system_error is what the standard thread constructor throws when the system cannot
    // start a thread.
    return STRUCTURAL_THREAD_FAILED;
  } catch (const std::bad_alloc&) {
    return STRUCTURAL_OUT_OF_MEMORY;
  } catch (...) {
    // Takes whatever the two handlers above did not name. It has to stay last, as a catch-all must
    // be the final handler.
    return STRUCTURAL_INTERNAL_ERROR;
  }
}

// A batch's arguments: the counts agree and no array is missing.
structural_status check_batch(const void* in, std::size_t in_count, const void* out, std::size_t out_count,
                              std::size_t per_output = 1) noexcept {
  // Null arrays are accepted for an empty batch, where no item will touch them. This test comes
  // before the counts, so a call with both faults reports the null pointer.
  if (out_count > 0 && (in == nullptr || out == nullptr)) return STRUCTURAL_NULL_POINTER;
  // per_output is the number of input elements for one result. Dividing avoids the product
  // out_count * per_output, which could wrap around for a huge count. The remainder is needed as
  // well: with 10 per result, 25 inputs and 2 results pass the division, since 25 / 10 is 2, but
  // 25 % 10 leaves 5 and the batch is refused.
  if (in_count / per_output != out_count || in_count % per_output != 0) return STRUCTURAL_SIZE_MISMATCH;
  return STRUCTURAL_OK;
}

// Hands out a pointer to the library's own text, which lasts as long as the library is loaded and
// must not be freed or changed by the caller.
template <std::size_t N>
structural_status name_at(const std::array<std::string_view, N>& names, std::size_t index,
                          const char** name) noexcept {
  if (name == nullptr) return STRUCTURAL_NULL_POINTER;
  // The last valid index is N - 1. On an error *name is left untouched, so a caller must look at
  // the status before using it.
  if (index >= N) return STRUCTURAL_INDEX_OUT_OF_RANGE;
  *name = names[index].data();  // each a string literal, so terminated
  return STRUCTURAL_OK;
}

// The length is the library's N and cannot be checked against the caller's array, which must hold
// at least that many doubles.
template <std::size_t N>
structural_status copy_out(double* to, const std::array<double, N>& from) noexcept {
  if (to == nullptr) return STRUCTURAL_NULL_POINTER;
  copy_array(to, from);
  return STRUCTURAL_OK;
}

}  // namespace

extern "C" {

// This is the number compiled into the library. A program can compare it with STRUCTURAL_VERSION
// from the header it was built with to notice that the two differ.
uint32_t structural_version(void) { return STRUCTURAL_VERSION; }

const char* structural_version_string(void) {
// The # operator takes its argument as written, without expanding it. The second macro is there
// for that reason: its parameters are expanded before they reach this one, so the text shows the
// version numbers and not the names of the macros that hold them.
#define STRUCTURAL_TEXT(x) #x
#define STRUCTURAL_VERSION_TEXT(a, b, c) STRUCTURAL_TEXT(a) "." STRUCTURAL_TEXT(b) "." STRUCTURAL_TEXT(c)
  // The five neighbouring literals join into one while compiling, so versions 1, 2 and 3 would
  // give "1.2.3" with nothing to build or free at run time.
  return STRUCTURAL_VERSION_TEXT(STRUCTURAL_VERSION_MAJOR, STRUCTURAL_VERSION_MINOR, STRUCTURAL_VERSION_PATCH);
#undef STRUCTURAL_VERSION_TEXT
#undef STRUCTURAL_TEXT
}

const char* structural_status_message(structural_status status) {
  switch (status) {
    case STRUCTURAL_OK: return "no error";
    case STRUCTURAL_SIZE_MISMATCH: return "the counts of a batch's inputs and outputs do not agree";
    case STRUCTURAL_THREAD_FAILED: return "no thread could be started for the batch";
    case STRUCTURAL_BAD_SETTINGS: return "settings outside their valid range";
    case STRUCTURAL_NULL_POINTER: return "a pointer argument is NULL";
    case STRUCTURAL_INDEX_OUT_OF_RANGE: return "an index beyond the last name";
    case STRUCTURAL_OUT_OF_MEMORY: return "out of memory";
    case STRUCTURAL_INTERNAL_ERROR: return "an internal error of the library";
    // A C caller can pass any integer as a status, so unknown values get a text too and the result
    // is never null. A status added to the header needs its own case here, or it ends up with this
    // text.
    default: return "unknown status";
  }
}

// ---- The beam ----

structural_status structural_beam_evaluate(const structural_beam_design* design, structural_beam_result* result) {
  if (design == nullptr || result == nullptr) return STRUCTURAL_NULL_POINTER;
  // What beam::evaluate does, reading and writing the caller's structs in
  // place: the beam's whole evaluation costs little more than copies would.
  structural::detail::StandardFloatingPoint environment;
  // The environment object above must stay alive across this call, hence its name: an unnamed
  // temporary would be destroyed at the end of its own statement. The volume and the constraints
  // are written straight into the caller's struct.
  beam::detail::EVALUATE_BEAM(design->heights, design->widths, beam::detail::STANDARD_BEAM, result->volume,
                              result->constraints);
  return STRUCTURAL_OK;
}

structural_status structural_beam_evaluate_batch(const structural_beam_design* designs, size_t design_count,
                                                 structural_beam_result* results, size_t result_count,
                                                 uint32_t threads) {
  // Works because STRUCTURAL_OK is zero: any other status makes the condition true and is returned
  // before an item runs. The batches below use the same form.
  if (const structural_status s = check_batch(designs, design_count, results, result_count)) return s;
  // The lambda copies the two pointers and not the arrays, so both arrays must stay valid until
  // the call returns. Item i reads designs[i] and writes results[i] alone, so items on different
  // threads do not share an output as long as the arrays do not overlap.
  return in_slices("structural_beam_evaluate_batch", result_count, threads, [=](std::size_t i) {
    beam::detail::EVALUATE_BEAM(designs[i].heights, designs[i].widths, beam::detail::STANDARD_BEAM,
                                results[i].volume, results[i].constraints);
  });
}

structural_status structural_beam_derivatives_of(const structural_beam_design_d* design,
                                                 structural_beam_derivatives* result) {
  if (design == nullptr || result == nullptr) return STRUCTURAL_NULL_POINTER;
  // The design is converted first, the derivatives come back as a value, and put runs last, so
  // *result is untouched until the computation is complete.
  put(beam::derivatives(library_design(*design)), *result);
  return STRUCTURAL_OK;
}

structural_status structural_beam_derivatives_batch(const structural_beam_design_d* designs, size_t design_count,
                                                    structural_beam_derivatives* results, size_t result_count,
                                                    uint32_t threads) {
  if (const structural_status s = check_batch(designs, design_count, results, result_count)) return s;
  return in_slices("structural_beam_derivatives_batch", result_count, threads, [=](std::size_t i) {
    // The same chain as in the single form; the two must be changed together to keep their results
    // equal.
    put(beam::derivatives(library_design(designs[i])), results[i]);
  });
}

// ---- The truss ----

structural_status structural_truss_evaluate(const structural_truss_design* design, structural_truss_result* result) {
  if (design == nullptr || result == nullptr) return STRUCTURAL_NULL_POINTER;
  // The float conversion selects the single-precision design; the derivatives further down take
  // the double one.
  put(truss::evaluate(library_truss_design<float>(*design)), *result);
  return STRUCTURAL_OK;
}

structural_status structural_truss_evaluate_batch(const structural_truss_design* designs, size_t design_count,
                                                  structural_truss_result* results, size_t result_count,
                                                  uint32_t threads) {
  if (const structural_status s = check_batch(designs, design_count, results, result_count)) return s;
  return in_slices("structural_truss_evaluate_batch", result_count, threads, [=](std::size_t i) {
    // The batch calls evaluate_one directly where the single form goes through truss::evaluate.
    // Both have to give the same bits, so a change to one path must hold for the other.
    put(truss::detail::evaluate_one(library_truss_design<float>(designs[i])), results[i]);
  });
}

structural_status structural_truss_derivatives_of(const structural_truss_design_d* design,
                                                  structural_truss_derivatives* result) {
  if (design == nullptr || result == nullptr) return STRUCTURAL_NULL_POINTER;
  put(truss::derivatives(library_truss_design<double>(*design)), *result);
  return STRUCTURAL_OK;
}

structural_status structural_truss_derivatives_batch(const structural_truss_design_d* designs, size_t design_count,
                                                     structural_truss_derivatives* results, size_t result_count,
                                                     uint32_t threads) {
  if (const structural_status s = check_batch(designs, design_count, results, result_count)) return s;
  return in_slices("structural_truss_derivatives_batch", result_count, threads, [=](std::size_t i) {
    put(truss::derivatives(library_truss_design<double>(designs[i])), results[i]);
  });
}

// ---- The beam problem ----

structural_status structural_beam_problem_variable_name(size_t index, const char** name) {
  // An index past the end gives a status and no crash, so a caller can also list the names by
  // counting up from 0 until the status is no longer STRUCTURAL_OK.
  return name_at(beam::problem::NAMES, index, name);
}

structural_status structural_beam_problem_constraint_name(size_t index, const char** name) {
  return name_at(beam::problem::CONSTRAINT_NAMES, index, name);
}

structural_status structural_beam_problem_bounds(double lower[], double upper[]) {
  // Both are checked here so that lower is not filled when upper is missing. After this the first
  // copy_out cannot fail, which is why its status can be dropped.
  if (lower == nullptr || upper == nullptr) return STRUCTURAL_NULL_POINTER;
  copy_out(lower, beam::problem::LOWER);
  return copy_out(upper, beam::problem::UPPER);
}

structural_status structural_beam_problem_start(double x[]) { return copy_out(x, beam::problem::START); }

structural_status structural_beam_problem_constraint_scales(double scales[]) {
  return copy_out(scales, beam::problem::CONSTRAINT_SCALES);
}

structural_status structural_beam_problem_evaluate(const double x[], structural_beam_problem_values* values) {
  if (x == nullptr || values == nullptr) return STRUCTURAL_NULL_POINTER;
  // The whole of it in the standard environment: the C++ single form rounds
  // the vector to single precision and scales the constraints outside it.
  structural::detail::StandardFloatingPoint environment;
  // The span is a view of the caller's array with a length fixed at compile time; x must hold
  // VARIABLES values, since a shorter array cannot be detected. put also runs inside the
  // environment, which ends when the function returns.
  put(beam::problem::evaluate(std::span<const double, beam::problem::VARIABLES>(x, beam::problem::VARIABLES)),
      *values);
  return STRUCTURAL_OK;
}

structural_status structural_beam_problem_evaluate_batch(const double* x, size_t x_count,
                                                         structural_beam_problem_values* values, size_t value_count,
                                                         uint32_t threads) {
  constexpr std::size_t n = beam::problem::VARIABLES;
  // Here the inputs are counted in single numbers and the outputs in structs, so n is passed as
  // the inputs per result: with n = 10, three results need x_count = 30.
  if (const structural_status s = check_batch(x, x_count, values, value_count, n)) return s;
  return in_slices("structural_beam_problem_evaluate_batch", value_count, threads, [=](std::size_t i) {
    // Item i reads the n numbers from x[i * n] on: with n = 10, item 2 takes x[20] to x[29].
    // check_batch has made sure that i * n stays below x_count, so the product cannot overflow.
    put(beam::problem::evaluate(std::span<const double, n>(x + i * n, n)), values[i]);
  });
}

structural_status structural_beam_problem_derivatives_of(const double x[],
                                                         structural_beam_problem_derivatives* derivatives) {
  if (x == nullptr || derivatives == nullptr) return STRUCTURAL_NULL_POINTER;
  structural::detail::StandardFloatingPoint environment;  // the scaling too, as the values'
  put(beam::problem::derivatives(std::span<const double, beam::problem::VARIABLES>(x, beam::problem::VARIABLES)),
      *derivatives);
  return STRUCTURAL_OK;
}

structural_status structural_beam_problem_derivatives_batch(const double* x, size_t x_count,
                                                            structural_beam_problem_derivatives* derivatives,
                                                            size_t count, uint32_t threads) {
  constexpr std::size_t n = beam::problem::VARIABLES;
  if (const structural_status s = check_batch(x, x_count, derivatives, count, n)) return s;
  return in_slices("structural_beam_problem_derivatives_batch", count, threads, [=](std::size_t i) {
    put(beam::problem::derivatives(std::span<const double, n>(x + i * n, n)), derivatives[i]);
  });
}

// The 10 must equal the number of beam variables. A different width would not match V in
// put_pattern and the call would not compile.
structural_status structural_beam_problem_pattern(uint32_t objective[], uint32_t constraints[][10]) {
  return put_pattern(beam::problem::OBJECTIVE_PATTERN, beam::problem::CONSTRAINT_PATTERN, objective, constraints);
}

// ---- The truss problem ----

structural_status structural_truss_problem_default_settings(structural_truss_problem_settings* settings) {
  if (settings == nullptr) return STRUCTURAL_NULL_POINTER;
  // A default-made Settings carries the library's defaults, so the numbers are kept in one place
  // and are not repeated here.
  const truss::problem::Settings d;
  settings->panel_length = d.panel_length;
  settings->height = d.height;
  copy_array(settings->loads, d.loads);
  // library_settings refuses any other value, so a caller that starts from these defaults and
  // changes single fields keeps a struct that passes this test.
  settings->reserved = 0;
  settings->min_length = d.min_length;
  settings->max_length = d.max_length;
  settings->height_margin = d.height_margin;
  settings->step_margin = d.step_margin;
  settings->clearance_margin = d.clearance_margin;
  settings->shape_margin = d.shape_margin;
  return STRUCTURAL_OK;
}

structural_status structural_truss_problem_variable_name(size_t index, const char** name) {
  return name_at(truss::problem::NAMES, index, name);
}

structural_status structural_truss_problem_constraint_name(size_t index, const char** name) {
  return name_at(truss::problem::CONSTRAINT_NAMES, index, name);
}

structural_status structural_truss_problem_bounds(double lower[], double upper[]) {
  // As for the beam's bounds, one null pointer means that neither array is written.
  if (lower == nullptr || upper == nullptr) return STRUCTURAL_NULL_POINTER;
  copy_out(lower, truss::problem::LOWER);
  return copy_out(upper, truss::problem::UPPER);
}

structural_status structural_truss_problem_start(double x[]) { return copy_out(x, truss::problem::START); }

structural_status structural_truss_problem_evaluate(const structural_truss_problem_settings* settings,
                                                    const double x[], structural_truss_problem_values* values) {
  if (settings == nullptr || x == nullptr || values == nullptr) return STRUCTURAL_NULL_POINTER;
  structural::detail::StandardFloatingPoint environment;  // as the beam's, and for the settings' check
  truss::problem::Settings s;
  // The check comes before the evaluation, so with refused settings *values stays as it was.
  if (!library_settings(*settings, s)) return STRUCTURAL_BAD_SETTINGS;
  constexpr std::size_t n = truss::problem::VARIABLES;
  put(truss::problem::evaluate(s, std::span<const double, n>(x, n)), *values);
  return STRUCTURAL_OK;
}

structural_status structural_truss_problem_evaluate_batch(const structural_truss_problem_settings* settings,
                                                          const double* x, size_t x_count,
                                                          structural_truss_problem_values* values,
                                                          size_t value_count, uint32_t threads) {
  constexpr std::size_t n = truss::problem::VARIABLES;
  // The order of the tests decides the status: null settings first, then the arrays and counts,
  // then the range of the settings. An empty batch therefore still needs valid settings, and a
  // null pointer here is refused even when there is nothing to evaluate.
  if (settings == nullptr) return STRUCTURAL_NULL_POINTER;
  if (const structural_status s = check_batch(x, x_count, values, value_count, n)) return s;
  truss::problem::Settings s;
  {
    structural::detail::StandardFloatingPoint environment;  // a subnormal min_length is positive
    // The settings are converted and checked once, before the slices start, so the items need not
    // repeat it. The braces end the environment here, on the calling thread, before the batch
    // begins.
    if (!library_settings(*settings, s)) return STRUCTURAL_BAD_SETTINGS;
  }
  // s is captured by reference and shared by the items, so none may change it, and the batch must
  // have finished before this function returns and s goes away. The pointers are captured by
  // value.
  return in_slices("structural_truss_problem_evaluate_batch", value_count, threads, [&s, x, values](std::size_t i) {
    put(truss::problem::evaluate(s, std::span<const double, n>(x + i * n, n)), values[i]);
  });
}

structural_status structural_truss_problem_derivatives_of(const structural_truss_problem_settings* settings,
                                                          const double x[],
                                                          structural_truss_problem_derivatives* derivatives) {
  if (settings == nullptr || x == nullptr || derivatives == nullptr) return STRUCTURAL_NULL_POINTER;
  structural::detail::StandardFloatingPoint environment;
  truss::problem::Settings s;
  // Same rule as for the values: settings that fail the check leave *derivatives unwritten.
  if (!library_settings(*settings, s)) return STRUCTURAL_BAD_SETTINGS;
  constexpr std::size_t n = truss::problem::VARIABLES;
  put(truss::problem::derivatives(s, std::span<const double, n>(x, n)), *derivatives);
  return STRUCTURAL_OK;
}

structural_status structural_truss_problem_derivatives_batch(const structural_truss_problem_settings* settings,
                                                             const double* x, size_t x_count,
                                                             structural_truss_problem_derivatives* derivatives,
                                                             size_t count, uint32_t threads) {
  constexpr std::size_t n = truss::problem::VARIABLES;
  if (settings == nullptr) return STRUCTURAL_NULL_POINTER;
  // This s is a status that exists just within the if statement, so the Settings below can use the
  // same name.
  if (const structural_status s = check_batch(x, x_count, derivatives, count, n)) return s;
  truss::problem::Settings s;
  {
    structural::detail::StandardFloatingPoint environment;
    if (!library_settings(*settings, s)) return STRUCTURAL_BAD_SETTINGS;
  }
  return in_slices("structural_truss_problem_derivatives_batch", count, threads, [&s, x, derivatives](std::size_t i) {
    // derivatives inside the lambda is the caller's output array; the function of that name is
    // reached through its full namespace, so the two do not clash.
    put(truss::problem::derivatives(s, std::span<const double, n>(x + i * n, n)), derivatives[i]);
  });
}

// 12 is the number of truss variables and is held to the library's pattern by put_pattern, as the
// 10 is for the beam.
structural_status structural_truss_problem_pattern(uint32_t objective[], uint32_t constraints[][12]) {
  return put_pattern(truss::problem::OBJECTIVE_PATTERN, truss::problem::CONSTRAINT_PATTERN, objective, constraints);
}

}  // extern "C"
