// The library's own results for a file of Design records, for checking and
// timing the Python package against the library it wraps.
//
//   library_reference beam|truss results DESIGNS RESULTS
//       reads DESIGNS (the raw bytes of consecutive Design structs), evaluates
//       each with the single form and writes the Result structs' raw bytes to
//       RESULTS
//   library_reference beam|truss time DESIGNS THREADS ROUNDS
//       times the batch form on the designs of DESIGNS with THREADS threads
//       (0: one per core) and prints the best of ROUNDS rounds in nanoseconds
//       per design
//   library_reference beam|truss derivatives|time-derivatives ...
//       the same for derivatives(): DESIGNS of DesignD structs, RESULTS of
//       Derivatives structs
//   library_reference beam|truss problem VECTORS THREADS ROUNDS
//       times the problem's evaluate (structural/beam_problem.hpp,
//       truss_problem.hpp, default settings) on the float64 vectors of
//       VECTORS: the batch form with THREADS threads, or with THREADS "single"
//       the single form called once per vector; best of ROUNDS, nanoseconds
//       per vector
//   library_reference beam|truss problem-derivatives VECTORS THREADS ROUNDS
//       the same for the problem's derivatives (values and Jacobian)
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <structural/beam.hpp>
#include <structural/beam_problem.hpp>
#include <structural/truss.hpp>
#include <structural/truss_problem.hpp>

namespace {

int usage() {
  std::cerr << "usage: library_reference beam|truss results|derivatives DESIGNS RESULTS\n"
               "       library_reference beam|truss time|time-derivatives DESIGNS THREADS ROUNDS\n"
               "       library_reference beam|truss problem|problem-derivatives VECTORS THREADS|single ROUNDS\n";
  return 2;
}

int print_per_item(std::chrono::steady_clock::duration best, std::size_t items);

bool read_unsigned(std::string_view text, unsigned& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

template <class Design>
bool read_designs(const char* path, std::vector<Design>& designs) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0 || size % static_cast<std::streamoff>(sizeof(Design)) != 0) {
    std::cerr << "library_reference: " << path << " is not a file of Design records\n";
    return false;
  }
  designs.resize(static_cast<std::size_t>(size) / sizeof(Design));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(designs.data()), size);
  if (!in) {
    std::cerr << "library_reference: cannot read " << path << "\n";
    return false;
  }
  return true;
}

// The library's two entry points of each model, as one overload set each.
struct Evaluate {
  template <class... Args>
  auto operator()(Args&&... args) const {
    using structural::beam::evaluate;
    using structural::truss::evaluate;
    return evaluate(std::forward<Args>(args)...);
  }
};
struct Derive {
  template <class... Args>
  auto operator()(Args&&... args) const {
    using structural::beam::derivatives;
    using structural::truss::derivatives;
    return derivatives(std::forward<Args>(args)...);
  }
};

template <class Design, class Result, class Function>
int evaluate_singly(Function function, const char* designs_path, const char* results_path) {
  std::vector<Design> designs;
  if (!read_designs(designs_path, designs)) return 1;
  std::vector<Result> out(designs.size());
  for (std::size_t i = 0; i < designs.size(); ++i) out[i] = function(designs[i]);
  std::ofstream file(results_path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()),
             static_cast<std::streamsize>(out.size() * sizeof(Result)));
  file.close();
  if (!file) {
    std::cerr << "library_reference: cannot write " << results_path << "\n";
    return 1;
  }
  return 0;
}

// The shortest time of `rounds` runs of run() (at least one).
template <class Run>
std::chrono::steady_clock::duration best_of(unsigned rounds, Run run) {
  auto best = std::chrono::steady_clock::duration::max();
  for (unsigned r = 0; r < std::max(rounds, 1u); ++r) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::steady_clock::now() - start);
  }
  return best;
}

template <class Design, class Result, class Function>
int time_batch(Function function, const char* designs_path, unsigned threads, unsigned rounds) {
  std::vector<Design> designs;
  if (!read_designs(designs_path, designs) || designs.empty()) return 1;
  std::vector<Result> out(designs.size());
  const auto best = best_of(rounds, [&] { function(std::span<const Design>(designs), std::span<Result>(out), threads); });
  return print_per_item(best, designs.size());
}

// The problem's evaluate on the vectors of `path`: batch or single form.
template <int VARIABLES, class Values, class Single, class Batch>
int time_problem(const char* path, bool single, unsigned threads, unsigned rounds, Single one, Batch batch) {
  std::vector<std::array<double, VARIABLES>> vectors;
  if (!read_designs(path, vectors) || vectors.empty()) return 1;
  std::vector<Values> out(vectors.size());
  const std::span<const double> flat(vectors.front().data(), vectors.size() * VARIABLES);
  const auto best = best_of(rounds, [&] {
    if (single) {
      for (std::size_t i = 0; i < vectors.size(); ++i) out[i] = one(vectors[i]);
    } else {
      batch(flat, std::span<Values>(out), threads);
    }
  });
  return print_per_item(best, vectors.size());
}

// The problem's evaluate, or with `derivatives` its derivatives, on the
// vectors of `path`.
int time_problem(std::string_view model, bool derivatives, const char* path, std::string_view threads_text,
                 unsigned rounds) {
  namespace bp = structural::beam::problem;
  namespace tp = structural::truss::problem;
  unsigned threads = 0;
  const bool single = threads_text == "single";
  if (!single && !read_unsigned(threads_text, threads)) return usage();
  static const tp::Settings settings;
  if (model == "beam" && derivatives) {
    return time_problem<bp::VARIABLES, bp::Derivatives>(
        path, single, threads, rounds, [](const std::array<double, bp::VARIABLES>& x) { return bp::derivatives(x); },
        [](std::span<const double> x, std::span<bp::Derivatives> v, unsigned t) { bp::derivatives(x, v, t); });
  }
  if (model == "beam") {
    return time_problem<bp::VARIABLES, bp::Values>(
        path, single, threads, rounds, [](const std::array<double, bp::VARIABLES>& x) { return bp::evaluate(x); },
        [](std::span<const double> x, std::span<bp::Values> v, unsigned t) { bp::evaluate(x, v, t); });
  }
  if (model == "truss" && derivatives) {
    return time_problem<tp::VARIABLES, tp::Derivatives>(
        path, single, threads, rounds,
        [](const std::array<double, tp::VARIABLES>& x) { return tp::derivatives(settings, x); },
        [](std::span<const double> x, std::span<tp::Derivatives> v, unsigned t) {
          tp::derivatives(settings, x, v, t);
        });
  }
  if (model == "truss") {
    return time_problem<tp::VARIABLES, tp::Values>(
        path, single, threads, rounds,
        [](const std::array<double, tp::VARIABLES>& x) { return tp::evaluate(settings, x); },
        [](std::span<const double> x, std::span<tp::Values> v, unsigned t) { tp::evaluate(settings, x, v, t); });
  }
  return usage();
}

int print_per_item(std::chrono::steady_clock::duration best, std::size_t items) {
  const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(best).count()) /
                    static_cast<double>(items);
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, ns, std::chars_format::fixed, 2);
  std::cout << std::string_view(text, static_cast<std::size_t>(end - text)) << "\n";
  return error == std::errc{} ? 0 : 1;
}

template <class Function, class Beam, class BeamResult, class Truss, class TrussResult>
int run(Function function, std::string_view model, bool timed, char** argv) {
  unsigned threads = 0, rounds = 0;
  if (!timed) {
    if (model == "beam") return evaluate_singly<Beam, BeamResult>(function, argv[3], argv[4]);
    if (model == "truss") return evaluate_singly<Truss, TrussResult>(function, argv[3], argv[4]);
  } else if (read_unsigned(argv[4], threads) && read_unsigned(argv[5], rounds)) {
    if (model == "beam") return time_batch<Beam, BeamResult>(function, argv[3], threads, rounds);
    if (model == "truss") return time_batch<Truss, TrussResult>(function, argv[3], threads, rounds);
  }
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return usage();
  namespace beam = structural::beam;
  namespace truss = structural::truss;
  const std::string_view model = argv[1], mode = argv[2];
  if ((mode == "problem" || mode == "problem-derivatives") && argc == 6) {
    unsigned rounds = 0;
    return read_unsigned(argv[5], rounds) ? time_problem(model, mode != "problem", argv[3], argv[4], rounds)
                                          : usage();
  }
  const bool timed = mode.starts_with("time");
  if (argc != (timed ? 6 : 5)) return usage();
  if (mode == "results" || mode == "time")
    return run<Evaluate, beam::Design, beam::Result, truss::Design, truss::Result>(Evaluate{}, model, timed, argv);
  if (mode == "derivatives" || mode == "time-derivatives")
    return run<Derive, beam::DesignD, beam::Derivatives, truss::DesignD, truss::Derivatives>(Derive{}, model, timed,
                                                                                               argv);
  return usage();
}
