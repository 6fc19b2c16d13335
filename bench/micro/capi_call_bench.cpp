// The cost of one single-design call through the C interface (libstructural.so,
// called through the dynamic linker's PLT as any program in another language
// calls it) beside the C++ single form (the static library), for the beam
// and the truss.
//
//   capi_call_bench count FORM CALLS   makes CALLS calls of FORM (beam-cpp,
//                                      beam-c, truss-cpp, truss-c, or none),
//                                      for callgrind: the instructions of a
//                                      call are (I(CALLS) - I(none)) / CALLS
//   capi_call_bench time ROUNDS        times blocks of calls of each form,
//                                      the forms interleaved round by round,
//                                      and prints per model the median time
//                                      of a call of each form and the median
//                                      of the rounds' C / C++ ratios
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <structural/beam.hpp>
#include <structural/structural.h>
#include <structural/truss.hpp>
#include <vector>

namespace {

const structural::beam::Design BEAM = {{60.0f, 55.0f, 50.0f, 45.0f, 40.0f}, {3.0f, 3.0f, 3.0f, 3.0f, 3.0f}};
const structural::truss::Design TRUSS = {
    {{{6.5f, 0.30f}, {5.5f, 0.42f}, {4.5f, 0.54f}, {3.5f, 0.66f}, {2.5f, 0.78f}, {1.5f, 0.90f}}},
    1.0f,
    1.0f,
    {-5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f}};
const structural_beam_design BEAM_C = {{60.0f, 55.0f, 50.0f, 45.0f, 40.0f}, {3.0f, 3.0f, 3.0f, 3.0f, 3.0f}};
const structural_truss_design TRUSS_C = {
    {{6.5f, 0.30f}, {5.5f, 0.42f}, {4.5f, 0.54f}, {3.5f, 0.66f}, {2.5f, 0.78f}, {1.5f, 0.90f}},
    1.0f,
    1.0f,
    {-5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f}};

// Keeps the compiler from dropping or merging the calls.
template <class T>
void keep(T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

void beam_cpp(long calls) {
  structural::beam::Design d = BEAM;
  for (long i = 0; i < calls; ++i) {
    keep(d);
    structural::beam::Result r = structural::beam::evaluate(d);
    keep(r);
  }
}

void beam_c(long calls) {
  structural_beam_design d = BEAM_C;
  structural_beam_result r;
  for (long i = 0; i < calls; ++i) {
    keep(d);
    if (structural_beam_evaluate(&d, &r) != STRUCTURAL_OK) std::abort();
    keep(r);
  }
}

void truss_cpp(long calls) {
  structural::truss::Design d = TRUSS;
  for (long i = 0; i < calls; ++i) {
    keep(d);
    structural::truss::Result r = structural::truss::evaluate(d);
    keep(r);
  }
}

void truss_c(long calls) {
  structural_truss_design d = TRUSS_C;
  structural_truss_result r;
  for (long i = 0; i < calls; ++i) {
    keep(d);
    if (structural_truss_evaluate(&d, &r) != STRUCTURAL_OK) std::abort();
    keep(r);
  }
}

struct Form {
  const char* name;
  void (*run)(long);
  long block;  // calls per timed block: some milliseconds
};
const Form FORMS[] = {{"beam-cpp", beam_cpp, 200000},
                      {"beam-c", beam_c, 200000},
                      {"truss-cpp", truss_cpp, 2000},
                      {"truss-c", truss_c, 2000}};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "count") == 0) {
    const long calls = std::atol(argv[3]);
    for (const Form& f : FORMS) {
      if (f.name == std::string(argv[2])) f.run(calls);
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "time") == 0) {
    const int rounds = std::atoi(argv[2]);
    std::vector<double> ns[4], ratios[2];
    for (const Form& f : FORMS) f.run(f.block / 10);  // warm up
    for (int round = 0; round < rounds; ++round) {
      double t[4];
      // Each model's two forms back to back, in an order that alternates.
      for (int k = 0; k < 4; ++k) {
        const int form = (k & ~1) | ((k & 1) ^ (round & 1));
        const auto start = std::chrono::steady_clock::now();
        FORMS[form].run(FORMS[form].block);
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        t[form] = took.count() / double(FORMS[form].block);
        ns[form].push_back(t[form]);
      }
      ratios[0].push_back(t[1] / t[0]);
      ratios[1].push_back(t[3] / t[2]);
    }
    for (int model = 0; model < 2; ++model) {
      std::printf("%-6s C++ %9.1f ns   C %9.1f ns   C / C++ %.3f (median of %d interleaved rounds)\n",
                  model == 0 ? "beam" : "truss", median(ns[2 * model]), median(ns[2 * model + 1]),
                  median(ratios[model]), rounds);
    }
    return 0;
  }
  std::fprintf(stderr, "usage: capi_call_bench count FORM CALLS | capi_call_bench time ROUNDS\n");
  return 2;
}
