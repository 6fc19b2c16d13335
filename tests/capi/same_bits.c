/* The C interface from C, against the C++ API's results: `same_bits_c IN
 * OUT [THREADS]` reads the designs capi_reference wrote to IN, evaluates
 * each through the single form and all of them through the batch form (on
 * one thread per core for the models and three for the problems, or on
 * THREADS where given), and writes the
 * result structs as they lie in memory to OUT (X.bin from the single form,
 * X_batch.bin from the batch form, which must be the same bytes as
 * capi_reference's X.bin). Built with -std=c99 -pedantic; the check builds
 * it with -ffast-math too. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <structural/structural.h>

/* Both are set once in main from the arguments, before the first load or save, which build their
   paths from them. */
static const char* in_dir;
static const char* out_dir;
/* A 0 is handed to the batch forms as it is and asks for one thread per core. BOTH_FORMS passes
   model_threads, the blocks written out in main pass problem_threads. */
static uint32_t model_threads = 0, problem_threads = 3;

/* Does not return, so callers go on to use their pointers and results without an else branch. It
   exits with 1, while a wrong argument count ends main with 2. */
static void fail(const char* what, structural_status status) {
  fprintf(stderr, "same_bits_c: %s: %s\n", what, structural_status_message(status));
  exit(1);
}

/* The whole of IN/name; its size in units of `size` in *count. */
static void* load(const char* name, size_t size, size_t* count) {
  /* The format cuts the directory at 4000 characters, so the slash, the name and the terminator
     share the remaining 96 bytes: a name may have at most 94 characters. */
  char path[4096];
  FILE* f;
  long bytes;
  void* data;
  sprintf(path, "%.4000s/%s", in_dir, name);
  f = fopen(path, "rb");
  /* The order matters: a null f stops the chain before fseek, ftell gives the size only once the
     position is at the end, and without the seek back to the start fread would find nothing left
     to read. */
  if (f == NULL || fseek(f, 0, SEEK_END) != 0 || (bytes = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0) {
    perror(path);
    exit(1);
  }
  *count = (size_t)bytes / size;
  /* The extra byte keeps the request above zero for an empty file, since malloc(0) may return NULL
     and would then be taken for a failure. */
  data = malloc((size_t)bytes + 1);
  /* The count above rounds down, so the remainder is tested too: 100 bytes in units of 40 would
     give a count of 2 with 20 bytes left over, and the run ends here. */
  if (data == NULL || fread(data, 1, (size_t)bytes, f) != (size_t)bytes || (size_t)bytes % size != 0) {
    fprintf(stderr, "same_bits_c: cannot read %s\n", path);
    exit(1);
  }
  fclose(f);
  /* The caller owns the buffer and frees it. */
  return data;
}

static void save(const char* name, const void* data, size_t bytes) {
  char path[4096];
  FILE* f;
  sprintf(path, "%.4000s/%s", out_dir, name);
  f = fopen(path, "wb");
  /* Output is buffered, so a full disk may show only when fclose flushes; its result counts as
     much as that of fwrite. With 0 bytes fwrite returns 0, which matches, and an empty file is
     left. */
  if (f == NULL || fwrite(data, 1, bytes, f) != bytes || fclose(f) != 0) {
    perror(path);
    exit(1);
  }
}

/* Runs the single form over every design into one array and the batch form
 * into another, and saves both. */
#define BOTH_FORMS(single, batch, design_type, result_type, file, name)                   \
  do {                                                                                    \
    size_t n, i;                                                                          \
    design_type* designs = load(file, sizeof(design_type), &n);                           \
    result_type* one = malloc(n * sizeof(result_type) + 1);                               \
    result_type* all = malloc(n * sizeof(result_type) + 1);                               \
    structural_status s;                                                                  \
    if (one == NULL || all == NULL) fail("malloc", STRUCTURAL_OUT_OF_MEMORY);             \
    for (i = 0; i < n; ++i)                                                               \
      if ((s = single(&designs[i], &one[i])) != STRUCTURAL_OK) fail(#single, s);          \
    if ((s = batch(designs, n, all, n, model_threads)) != STRUCTURAL_OK) fail(#batch, s); \
    save(name ".bin", one, n * sizeof(result_type));                                      \
    save(name "_batch.bin", all, n * sizeof(result_type));                                \
    free(designs);                                                                        \
    free(one);                                                                            \
    free(all);                                                                            \
  } while (0)

int main(int argc, char** argv) {
  structural_truss_problem_settings settings;
  structural_status s;
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: same_bits_c IN OUT [THREADS]\n");
    return 2;
  }
  in_dir = argv[1];
  out_dir = argv[2];
  /* One number replaces both defaults, so THREADS also overrides the three threads of the
     problems. */
  if (argc == 4) model_threads = problem_threads = (uint32_t)strtoul(argv[3], NULL, 10);
  /* Dividing by 10000 drops the last four decimal digits, so 20304 would give 2. This comes before
     any struct is passed, because the layouts compiled in here come from the header and must fit
     the library that is linked. */
  if (structural_version() / 10000 != STRUCTURAL_VERSION_MAJOR) fail("version", STRUCTURAL_INTERNAL_ERROR);

  /* The last argument is pasted to ".bin" and "_batch.bin", giving beam_results.bin and
     beam_results_batch.bin, so it must be a string literal. */
  BOTH_FORMS(structural_beam_evaluate, structural_beam_evaluate_batch, structural_beam_design,
             structural_beam_result, "beam_designs.bin", "beam_results");
  BOTH_FORMS(structural_truss_evaluate, structural_truss_evaluate_batch, structural_truss_design,
             structural_truss_result, "truss_designs.bin", "truss_results");
  /* The derivative forms take the _d design structs and read files of their own, because load
     divides a file by the size of the design type. */
  BOTH_FORMS(structural_beam_derivatives_of, structural_beam_derivatives_batch, structural_beam_design_d,
             structural_beam_derivatives, "beam_designs_d.bin", "beam_derivatives");
  BOTH_FORMS(structural_truss_derivatives_of, structural_truss_derivatives_batch, structural_truss_design_d,
             structural_truss_derivatives, "truss_designs_d.bin", "truss_derivatives");

  {
    size_t n, i;
    /* One unit is a whole row of variables, so n counts designs and not doubles. */
    double* x = load("beam_x.bin", STRUCTURAL_BEAM_PROBLEM_VARIABLES * sizeof(double), &n);
    structural_beam_problem_values* one = malloc(n * sizeof *one + 1);
    structural_beam_problem_values* all = malloc(n * sizeof *all + 1);
    if (one == NULL || all == NULL) fail("malloc", STRUCTURAL_OUT_OF_MEMORY);
    for (i = 0; i < n; ++i)
      if ((s = structural_beam_problem_evaluate(x + i * STRUCTURAL_BEAM_PROBLEM_VARIABLES, &one[i])) != STRUCTURAL_OK)
        fail("structural_beam_problem_evaluate", s);
    /* The input length is counted in doubles and the output length in structs, unlike the model
       batches above, where both are n. */
    s = structural_beam_problem_evaluate_batch(x, n * STRUCTURAL_BEAM_PROBLEM_VARIABLES, all, n, problem_threads);
    if (s != STRUCTURAL_OK) fail("structural_beam_problem_evaluate_batch", s);
    save("beam_problem.bin", one, n * sizeof *one);
    save("beam_problem_batch.bin", all, n * sizeof *all);
    free(x);
    free(one);
    free(all);
  }
  {
    size_t n, i;
    /* A separate set of points, so n here need not equal that of the block before. */
    double* x = load("beam_x_d.bin", STRUCTURAL_BEAM_PROBLEM_VARIABLES * sizeof(double), &n);
    structural_beam_problem_derivatives* one = malloc(n * sizeof *one + 1);
    structural_beam_problem_derivatives* all = malloc(n * sizeof *all + 1);
    if (one == NULL || all == NULL) fail("malloc", STRUCTURAL_OUT_OF_MEMORY);
    for (i = 0; i < n; ++i) {
      s = structural_beam_problem_derivatives_of(x + i * STRUCTURAL_BEAM_PROBLEM_VARIABLES, &one[i]);
      if (s != STRUCTURAL_OK) fail("structural_beam_problem_derivatives_of", s);
    }
    s = structural_beam_problem_derivatives_batch(x, n * STRUCTURAL_BEAM_PROBLEM_VARIABLES, all, n, problem_threads);
    if (s != STRUCTURAL_OK) fail("structural_beam_problem_derivatives_batch", s);
    save("beam_problem_derivatives.bin", one, n * sizeof *one);
    save("beam_problem_derivatives_batch.bin", all, n * sizeof *all);
    free(x);
    free(one);
    free(all);
  }
  /* Filled once, ahead of both truss blocks: the single and batch calls all read this one struct,
     so a difference between their files cannot come from the settings. */
  if ((s = structural_truss_problem_default_settings(&settings)) != STRUCTURAL_OK) fail("settings", s);
  {
    size_t n, i;
    double* x = load("truss_x.bin", STRUCTURAL_TRUSS_PROBLEM_VARIABLES * sizeof(double), &n);
    structural_truss_problem_values* one = malloc(n * sizeof *one + 1);
    structural_truss_problem_values* all = malloc(n * sizeof *all + 1);
    if (one == NULL || all == NULL) fail("malloc", STRUCTURAL_OUT_OF_MEMORY);
    for (i = 0; i < n; ++i) {
      s = structural_truss_problem_evaluate(&settings, x + i * STRUCTURAL_TRUSS_PROBLEM_VARIABLES, &one[i]);
      if (s != STRUCTURAL_OK) fail("structural_truss_problem_evaluate", s);
    }
    /* One settings pointer serves the whole batch; only x advances from design to design. */
    s = structural_truss_problem_evaluate_batch(&settings, x, n * STRUCTURAL_TRUSS_PROBLEM_VARIABLES, all, n,
                                                problem_threads);
    if (s != STRUCTURAL_OK) fail("structural_truss_problem_evaluate_batch", s);
    save("truss_problem.bin", one, n * sizeof *one);
    save("truss_problem_batch.bin", all, n * sizeof *all);
    free(x);
    free(one);
    free(all);
  }
  {
    size_t n, i;
    double* x = load("truss_x_d.bin", STRUCTURAL_TRUSS_PROBLEM_VARIABLES * sizeof(double), &n);
    structural_truss_problem_derivatives* one = malloc(n * sizeof *one + 1);
    structural_truss_problem_derivatives* all = malloc(n * sizeof *all + 1);
    if (one == NULL || all == NULL) fail("malloc", STRUCTURAL_OUT_OF_MEMORY);
    for (i = 0; i < n; ++i) {
      s = structural_truss_problem_derivatives_of(&settings, x + i * STRUCTURAL_TRUSS_PROBLEM_VARIABLES, &one[i]);
      if (s != STRUCTURAL_OK) fail("structural_truss_problem_derivatives_of", s);
    }
    s = structural_truss_problem_derivatives_batch(&settings, x, n * STRUCTURAL_TRUSS_PROBLEM_VARIABLES, all, n,
                                                   problem_threads);
    /* Both forms must succeed before either file is saved, so a failure writes nothing for this
       block, though files of earlier blocks stay in OUT. */
    if (s != STRUCTURAL_OK) fail("structural_truss_problem_derivatives_batch", s);
    save("truss_problem_derivatives.bin", one, n * sizeof *one);
    save("truss_problem_derivatives_batch.bin", all, n * sizeof *all);
    free(x);
    free(one);
    free(all);
  }
  /* Reaching this means that every call succeeded and every file was written; whether the bytes
     agree is not compared here. */
  return 0;
}
