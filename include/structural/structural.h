/* The two structural models through a C interface: the stepped cantilever
 * beam of stepspan and the planar cantilever truss of latticemass, one design
 * or a batch, their double-precision derivatives and both optimisation
 * problems. C99, and usable from C++. The shared library libstructural.so
 * (SONAME libstructural.so.1) exports these functions and nothing else; every
 * value is computed inside it by the same code as the C++ library
 * structural::models, with the same bits, whatever floating-point flags the
 * caller is built with (-ffast-math included). docs/c-interface.md shows it
 * from C, Fortran and Python.
 *
 * Conventions:
 *   - Every function that can fail returns a structural_status: 0
 *     (STRUCTURAL_OK) or one of the codes below; structural_status_message
 *     gives its text. Nothing is written to an output when the status is not
 *     STRUCTURAL_OK, except by a batch, whose results are then not to be used.
 *   - Nothing is allocated for the caller and nothing is kept between calls:
 *     no state, so any number of threads may call at once.
 *   - A design never fails: zero, negative, infinite and NaN values give what
 *     the arithmetic gives, as in the programs.
 *   - A batch takes its designs as one array of structs (equally, one flat
 *     array of floats or doubles in the order of the struct's members), a
 *     count for the inputs and one for the outputs (they must agree:
 *     STRUCTURAL_SIZE_MISMATCH otherwise) and a thread count (0: one per
 *     core); the thread count changes nothing but the time.
 *
 * Layout: every struct holds only float, double and uint32_t members and
 * fixed-size arrays of them, in the order declared, with no padding (where
 * a double would follow an odd number of 4-byte members, an explicit
 * `reserved` member stands). Two-dimensional arrays are row-major in C (the
 * last index runs fastest): a Fortran caller declares them with the indices
 * reversed. The size of each struct is given beside it; the library checks
 * every size and offset when it is compiled.
 *
 * Compatibility: the SONAME carries the major version. A later minor version
 * only adds functions (and structs they take); it never changes or removes a
 * function or a struct, so a program built against 1.x runs with every 1.y,
 * y >= x. Any change to an existing function or struct makes a new major
 * version and a new SONAME. */
#ifndef STRUCTURAL_STRUCTURAL_H
#define STRUCTURAL_STRUCTURAL_H

#include <stddef.h>
#include <stdint.h>

#if defined(STRUCTURAL_C_BUILDING)
#define STRUCTURAL_C_API __attribute__((visibility("default")))
#else
#define STRUCTURAL_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ------------------------------------------------------------ */

#define STRUCTURAL_VERSION_MAJOR 1
#define STRUCTURAL_VERSION_MINOR 0
#define STRUCTURAL_VERSION_PATCH 0
/* major * 10000 + minor * 100 + patch */
#define STRUCTURAL_VERSION \
  (STRUCTURAL_VERSION_MAJOR * 10000 + STRUCTURAL_VERSION_MINOR * 100 + STRUCTURAL_VERSION_PATCH)

/* The version of the library loaded, as STRUCTURAL_VERSION: at least the
 * header's when the program runs with a library of its own major version. */
STRUCTURAL_C_API uint32_t structural_version(void);
/* The same as text, "1.0.0". */
STRUCTURAL_C_API const char* structural_version_string(void);

/* ---- Status ------------------------------------------------------------- */

typedef uint32_t structural_status;
#define STRUCTURAL_OK 0u
#define STRUCTURAL_SIZE_MISMATCH 1u      /* a batch's counts do not agree */
#define STRUCTURAL_THREAD_FAILED 2u      /* no thread could be started for a batch (not returned:
                                            batches run on the threads that did start) */
#define STRUCTURAL_BAD_SETTINGS 3u       /* settings outside their documented range */
#define STRUCTURAL_NULL_POINTER 4u       /* a pointer argument is NULL (a count is not 0) */
#define STRUCTURAL_INDEX_OUT_OF_RANGE 5u /* a name asked for beyond the last */
#define STRUCTURAL_OUT_OF_MEMORY 6u      /* memory for a batch's threads ran out */
#define STRUCTURAL_INTERNAL_ERROR 7u     /* anything else (not expected to happen) */

/* A fixed sentence for each status (never NULL; "unknown status" for a code
 * not listed above). */
STRUCTURAL_C_API const char* structural_status_message(structural_status status);

/* ---- The beam ------------------------------------------------------------
 * Five rectangular segments of length 100, segment 1 at the clamped end,
 * tip load 50000 (docs/models.md, "Beam"). */

#define STRUCTURAL_BEAM_SEGMENTS 5
#define STRUCTURAL_BEAM_CONSTRAINTS 21
#define STRUCTURAL_BEAM_DESIGN_VALUES 10

/* 40 bytes: heights 1-5, widths 1-5 (the order of BeamIn.txt). */
typedef struct structural_beam_design {
  float heights[STRUCTURAL_BEAM_SEGMENTS];
  float widths[STRUCTURAL_BEAM_SEGMENTS];
} structural_beam_design;

/* 88 bytes: what stepspan writes to BeamOut.txt. constraints: 0-4 stress of
 * segments 1-5 over the allowable, minus 1; 5 tip deflection over the
 * allowable, minus 1; 6-10 height - 20 width; 11-15 1 - width; 16-20
 * 5 - height. A constraint is met when it is zero or negative. */
typedef struct structural_beam_result {
  float volume;
  float constraints[STRUCTURAL_BEAM_CONSTRAINTS];
} structural_beam_result;

/* 1936 bytes: the model in double precision and its exact first
 * derivatives; d_volume[j] and d_constraints[i][j] with respect to design
 * value j (heights 1-5, then widths 1-5). */
typedef struct structural_beam_derivatives {
  double volume;
  double constraints[STRUCTURAL_BEAM_CONSTRAINTS];
  double d_volume[STRUCTURAL_BEAM_DESIGN_VALUES];
  double d_constraints[STRUCTURAL_BEAM_CONSTRAINTS][STRUCTURAL_BEAM_DESIGN_VALUES];
} structural_beam_derivatives;

/* 80 bytes: heights 1-5, widths 1-5, used as given. */
typedef struct structural_beam_design_d {
  double heights[STRUCTURAL_BEAM_SEGMENTS];
  double widths[STRUCTURAL_BEAM_SEGMENTS];
} structural_beam_design_d;

STRUCTURAL_C_API structural_status structural_beam_evaluate(const structural_beam_design* design,
                                                            structural_beam_result* result);
STRUCTURAL_C_API structural_status structural_beam_evaluate_batch(const structural_beam_design* designs,
                                                                  size_t design_count,
                                                                  structural_beam_result* results,
                                                                  size_t result_count, uint32_t threads);
STRUCTURAL_C_API structural_status structural_beam_derivatives_of(const structural_beam_design_d* design,
                                                                  structural_beam_derivatives* result);
STRUCTURAL_C_API structural_status structural_beam_derivatives_batch(const structural_beam_design_d* designs,
                                                                     size_t design_count,
                                                                     structural_beam_derivatives* results,
                                                                     size_t result_count, uint32_t threads);

/* ---- The truss -----------------------------------------------------------
 * 15 nodes, 27 bars, six design nodes (truss nodes 3, 5, ..., 13), seven
 * loads (docs/models.md, "Truss": numbering, units, signs). */

#define STRUCTURAL_TRUSS_NODES 15
#define STRUCTURAL_TRUSS_BARS 27
#define STRUCTURAL_TRUSS_DESIGN_NODES 6
#define STRUCTURAL_TRUSS_LOADS 7
#define STRUCTURAL_TRUSS_ANGLES 6
#define STRUCTURAL_TRUSS_OUTLINE_POINTS 28
#define STRUCTURAL_TRUSS_DESIGN_VALUES 21

/* The guard flags of structural_truss_result.guards (docs/models.md,
 * "Guards"). */
#define STRUCTURAL_TRUSS_TIP_ON_CHORD 0x01u
#define STRUCTURAL_TRUSS_LEVER_FLOOR 0x02u
#define STRUCTURAL_TRUSS_AREA_FLOOR 0x04u
#define STRUCTURAL_TRUSS_LENGTH_FLOOR 0x08u
#define STRUCTURAL_TRUSS_VERTICAL_ANGLE 0x10u
#define STRUCTURAL_TRUSS_TUBE_UNSETTLED 0x20u
/* structural_truss_result.kinds */
#define STRUCTURAL_TRUSS_ROD 0u
#define STRUCTURAL_TRUSS_TUBE 1u

/* 84 bytes, the 21 values of weight.inp in its order: nodes[k][0] and
 * nodes[k][1] the x and y factors of design node k+1, the panel length, the
 * truss height, loads 1-7 (N, along y, load 1 at the free tip). */
typedef struct structural_truss_design {
  float nodes[STRUCTURAL_TRUSS_DESIGN_NODES][2];
  float panel_length;
  float height;
  float loads[STRUCTURAL_TRUSS_LOADS];
} structural_truss_design;

/* 168 bytes: the same 21 values in double precision, used as given. */
typedef struct structural_truss_design_d {
  double nodes[STRUCTURAL_TRUSS_DESIGN_NODES][2];
  double panel_length;
  double height;
  double loads[STRUCTURAL_TRUSS_LOADS];
} structural_truss_design_d;

/* 1044 bytes: the members of the C++ structural::truss::Result, in its
 * order. weight in kg; angles of the tip bar and the diagonals of panels
 * 1-5 in degrees; the shortest and longest bar; per bar (1-27): axial force
 * (N, positive in compression), reported radius, length; node positions
 * (m); the plot path of trussplot.out; the guard flags; per bar the kind
 * (STRUCTURAL_TRUSS_ROD or _TUBE); the reference radius; per bar the inner
 * radius (0 for a rod) and weight; the equilibrium residual; sound (1 when
 * the forces are the truss's statics, docs/models.md "Soundness", else 0). */
typedef struct structural_truss_result {
  float weight;
  float angles[STRUCTURAL_TRUSS_ANGLES];
  float min_length;
  float max_length;
  float forces[STRUCTURAL_TRUSS_BARS];
  float radii[STRUCTURAL_TRUSS_BARS];
  float lengths[STRUCTURAL_TRUSS_BARS];
  float node_positions[STRUCTURAL_TRUSS_NODES][2];
  float outline[STRUCTURAL_TRUSS_OUTLINE_POINTS][2];
  uint32_t guards;
  uint32_t kinds[STRUCTURAL_TRUSS_BARS];
  float reference_radius;
  float inner_radii[STRUCTURAL_TRUSS_BARS];
  float bar_weights[STRUCTURAL_TRUSS_BARS];
  float equilibrium_residual;
  uint32_t sound;
} structural_truss_result;

/* 15848 bytes: the model in double precision and its exact first
 * derivatives, each d_ member with respect to the 21 design values in
 * weight.inp's order (as structural_truss_design_d). reserved is 0. */
typedef struct structural_truss_derivatives {
  double weight;
  double angles[STRUCTURAL_TRUSS_ANGLES];
  double min_length;
  double max_length;
  double forces[STRUCTURAL_TRUSS_BARS];
  double radii[STRUCTURAL_TRUSS_BARS];
  double lengths[STRUCTURAL_TRUSS_BARS];
  uint32_t guards;
  uint32_t reserved;
  double d_weight[STRUCTURAL_TRUSS_DESIGN_VALUES];
  double d_angles[STRUCTURAL_TRUSS_ANGLES][STRUCTURAL_TRUSS_DESIGN_VALUES];
  double d_min_length[STRUCTURAL_TRUSS_DESIGN_VALUES];
  double d_max_length[STRUCTURAL_TRUSS_DESIGN_VALUES];
  double d_forces[STRUCTURAL_TRUSS_BARS][STRUCTURAL_TRUSS_DESIGN_VALUES];
  double d_radii[STRUCTURAL_TRUSS_BARS][STRUCTURAL_TRUSS_DESIGN_VALUES];
  double d_lengths[STRUCTURAL_TRUSS_BARS][STRUCTURAL_TRUSS_DESIGN_VALUES];
} structural_truss_derivatives;

STRUCTURAL_C_API structural_status structural_truss_evaluate(const structural_truss_design* design,
                                                             structural_truss_result* result);
STRUCTURAL_C_API structural_status structural_truss_evaluate_batch(const structural_truss_design* designs,
                                                                   size_t design_count,
                                                                   structural_truss_result* results,
                                                                   size_t result_count, uint32_t threads);
STRUCTURAL_C_API structural_status structural_truss_derivatives_of(const structural_truss_design_d* design,
                                                                   structural_truss_derivatives* result);
STRUCTURAL_C_API structural_status structural_truss_derivatives_batch(const structural_truss_design_d* designs,
                                                                      size_t design_count,
                                                                      structural_truss_derivatives* results,
                                                                      size_t result_count, uint32_t threads);

/* ---- The beam as an optimisation problem ---------------------------------
 * Minimise the volume over x = heights 1-5, widths 1-5 (double precision,
 * each rounded to single precision for the model) within a box, subject to
 * the 21 constraints each over its scale (met when <= 0). */

#define STRUCTURAL_BEAM_PROBLEM_VARIABLES 10
#define STRUCTURAL_BEAM_PROBLEM_CONSTRAINTS 21

/* 176 bytes */
typedef struct structural_beam_problem_values {
  double objective;
  double constraints[STRUCTURAL_BEAM_PROBLEM_CONSTRAINTS];
} structural_beam_problem_values;

/* The name of variable `index` ("height 1" ... "width 5") or of constraint
 * `index` ("stress 1" ... "5 - height 5"), a static string. */
STRUCTURAL_C_API structural_status structural_beam_problem_variable_name(size_t index, const char** name);
STRUCTURAL_C_API structural_status structural_beam_problem_constraint_name(size_t index, const char** name);
/* The box, a feasible start and what each constraint is divided by. */
STRUCTURAL_C_API structural_status structural_beam_problem_bounds(double lower[STRUCTURAL_BEAM_PROBLEM_VARIABLES],
                                                                  double upper[STRUCTURAL_BEAM_PROBLEM_VARIABLES]);
STRUCTURAL_C_API structural_status structural_beam_problem_start(double x[STRUCTURAL_BEAM_PROBLEM_VARIABLES]);
STRUCTURAL_C_API structural_status structural_beam_problem_constraint_scales(
    double scales[STRUCTURAL_BEAM_PROBLEM_CONSTRAINTS]);
STRUCTURAL_C_API structural_status structural_beam_problem_evaluate(const double x[STRUCTURAL_BEAM_PROBLEM_VARIABLES],
                                                                    structural_beam_problem_values* values);
/* x holds value_count vectors one after another: x_count must be
 * value_count * STRUCTURAL_BEAM_PROBLEM_VARIABLES. */
STRUCTURAL_C_API structural_status structural_beam_problem_evaluate_batch(const double* x, size_t x_count,
                                                                          structural_beam_problem_values* values,
                                                                          size_t value_count, uint32_t threads);

/* The values of a vector with their exact first derivatives by its 10
 * variables, in double precision (the beam problem's Jacobian): d_objective[j]
 * is d objective / d x[j], d_constraints[i][j] d constraints[i] / d x[j].
 * 1936 bytes. */
typedef struct structural_beam_problem_derivatives {
  double objective;
  double constraints[STRUCTURAL_BEAM_PROBLEM_CONSTRAINTS];
  double d_objective[STRUCTURAL_BEAM_PROBLEM_VARIABLES];
  double d_constraints[STRUCTURAL_BEAM_PROBLEM_CONSTRAINTS][STRUCTURAL_BEAM_PROBLEM_VARIABLES];
} structural_beam_problem_derivatives;

STRUCTURAL_C_API structural_status structural_beam_problem_derivatives_of(
    const double x[STRUCTURAL_BEAM_PROBLEM_VARIABLES], structural_beam_problem_derivatives* derivatives);
/* As the values' batch: x_count must be count * STRUCTURAL_BEAM_PROBLEM_VARIABLES. */
STRUCTURAL_C_API structural_status structural_beam_problem_derivatives_batch(
    const double* x, size_t x_count, structural_beam_problem_derivatives* derivatives, size_t count,
    uint32_t threads);
/* Which partials can be non-zero (1) and which are always 0 (0), for
 * optimisers that take sparse Jacobians. */
STRUCTURAL_C_API structural_status structural_beam_problem_pattern(
    uint32_t objective[STRUCTURAL_BEAM_PROBLEM_VARIABLES],
    uint32_t constraints[STRUCTURAL_BEAM_PROBLEM_CONSTRAINTS][STRUCTURAL_BEAM_PROBLEM_VARIABLES]);

/* ---- The truss as an optimisation problem --------------------------------
 * Minimise the weight over x = the x and y factors of design nodes 1 to 6,
 * with the panel length, height and loads of the settings held fixed,
 * subject to bounds on the shortest and longest bar and to the soundness
 * conditions, each with a margin (docs/models.md, "Driving with
 * optimisers"). */

#define STRUCTURAL_TRUSS_PROBLEM_VARIABLES 12
#define STRUCTURAL_TRUSS_PROBLEM_CONSTRAINTS 27

/* 88 bytes. structural_truss_problem_default_settings fills in the
 * defaults (panel length and height 1, every load -5000, min_length 0.3,
 * max_length infinity, every margin 0.01). Valid settings have min_length
 * positive and finite, max_length not below min_length (infinity for no
 * bound), every margin finite and reserved 0; others give
 * STRUCTURAL_BAD_SETTINGS. */
typedef struct structural_truss_problem_settings {
  float panel_length;
  float height;
  float loads[STRUCTURAL_TRUSS_LOADS];
  uint32_t reserved;
  double min_length;
  double max_length;
  double height_margin;
  double step_margin;
  double clearance_margin;
  double shape_margin;
} structural_truss_problem_settings;

/* 232 bytes: sound and guards as in structural_truss_result. */
typedef struct structural_truss_problem_values {
  double objective;
  double constraints[STRUCTURAL_TRUSS_PROBLEM_CONSTRAINTS];
  uint32_t sound;
  uint32_t guards;
} structural_truss_problem_values;

STRUCTURAL_C_API structural_status structural_truss_problem_default_settings(
    structural_truss_problem_settings* settings);
/* "x 1", "y 1", ... "y 6"; "shortest bar", "longest bar", "above chord 1",
 * ... "shape 6" (static strings). */
STRUCTURAL_C_API structural_status structural_truss_problem_variable_name(size_t index, const char** name);
STRUCTURAL_C_API structural_status structural_truss_problem_constraint_name(size_t index, const char** name);
STRUCTURAL_C_API structural_status structural_truss_problem_bounds(double lower[STRUCTURAL_TRUSS_PROBLEM_VARIABLES],
                                                                   double upper[STRUCTURAL_TRUSS_PROBLEM_VARIABLES]);
STRUCTURAL_C_API structural_status structural_truss_problem_start(double x[STRUCTURAL_TRUSS_PROBLEM_VARIABLES]);
STRUCTURAL_C_API structural_status structural_truss_problem_evaluate(
    const structural_truss_problem_settings* settings, const double x[STRUCTURAL_TRUSS_PROBLEM_VARIABLES],
    structural_truss_problem_values* values);
/* As the beam's: x_count must be value_count * STRUCTURAL_TRUSS_PROBLEM_VARIABLES. */
STRUCTURAL_C_API structural_status structural_truss_problem_evaluate_batch(
    const structural_truss_problem_settings* settings, const double* x, size_t x_count,
    structural_truss_problem_values* values, size_t value_count, uint32_t threads);

/* The truss problem's values and exact Jacobian by its 12 variables, as the
 * beam's; guards as in structural_truss_result. 2920 bytes. */
typedef struct structural_truss_problem_derivatives {
  double objective;
  double constraints[STRUCTURAL_TRUSS_PROBLEM_CONSTRAINTS];
  double d_objective[STRUCTURAL_TRUSS_PROBLEM_VARIABLES];
  double d_constraints[STRUCTURAL_TRUSS_PROBLEM_CONSTRAINTS][STRUCTURAL_TRUSS_PROBLEM_VARIABLES];
  uint32_t guards;
  uint32_t reserved; /* 0 */
} structural_truss_problem_derivatives;

STRUCTURAL_C_API structural_status structural_truss_problem_derivatives_of(
    const structural_truss_problem_settings* settings, const double x[STRUCTURAL_TRUSS_PROBLEM_VARIABLES],
    structural_truss_problem_derivatives* derivatives);
STRUCTURAL_C_API structural_status structural_truss_problem_derivatives_batch(
    const structural_truss_problem_settings* settings, const double* x, size_t x_count,
    structural_truss_problem_derivatives* derivatives, size_t count, uint32_t threads);
STRUCTURAL_C_API structural_status structural_truss_problem_pattern(
    uint32_t objective[STRUCTURAL_TRUSS_PROBLEM_VARIABLES],
    uint32_t constraints[STRUCTURAL_TRUSS_PROBLEM_CONSTRAINTS][STRUCTURAL_TRUSS_PROBLEM_VARIABLES]);

#ifdef __cplusplus
}
#endif

#endif
