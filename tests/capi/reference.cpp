// The designs of the C interface's same-bits check and the C++ API's
// results for them. `capi_reference DIR` writes into DIR:
//   inputs:  beam_designs.bin (floats, 10 a design), truss_designs.bin (21),
//            beam_designs_d.bin (doubles, 10), truss_designs_d.bin (21),
//            beam_x.bin (doubles, 10 a vector), truss_x.bin (12),
//            beam_x_d.bin, truss_x_d.bin (the first vectors of each)
//   results: beam_results.bin, truss_results.bin, beam_derivatives.bin,
//            truss_derivatives.bin, beam_problem.bin, truss_problem.bin,
//            beam_problem_derivatives.bin, truss_problem_derivatives.bin
//            (the problems' Jacobians at the vectors of *_x_d.bin)
// each result written member by member in the order and with the types
// <structural/structural.h> states for its struct (bool as a uint32_t 0 or
// 1, a bar kind as a uint32_t, `reserved` as 0), in the machine's byte
// order. A program in another language that reads the inputs, calls the C
// interface and writes its result structs as they lie in memory must give
// the same files byte for byte.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <structural/beam.hpp>
#include <structural/beam_problem.hpp>
#include <structural/truss.hpp>
#include <structural/truss_problem.hpp>
#include <vector>

namespace {

namespace beam = structural::beam;
namespace truss = structural::truss;

constexpr int DESIGNS = 3000;      // per model, single precision and problems
constexpr int DERIVATIVES = 1000;  // per model, double precision

// xorshift64*: the same designs on every machine.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
  // In [0, 1), from the top 53 bits.
  double unit() { return double(next() >> 11) * 0x1p-53; }
  double between(double a, double b) { return a + (b - a) * unit(); }
};

// A value no design would hold: zeros, infinities, NaNs, subnormals, the
// extremes, negatives, or any bit pattern at all.
float wild(Random& r) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  static const float specials[] = {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                                   1e-45f, -1e-45f, 1e-38f, 3.4e38f, -3.4e38f, 1.0f, -1.0f, 1e-8f, 1e8f};
  const std::uint64_t pick = r.next() % 4;
  if (pick == 0) return std::bit_cast<float>(static_cast<std::uint32_t>(r.next()));
  if (pick == 1) return specials[r.next() % (sizeof specials / sizeof specials[0])];
  return static_cast<float>(r.between(-100.0, 100.0));
}

class File {
 public:
  File(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
    if (f_ == nullptr) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  ~File() { std::fclose(f_); }
  template <class T>
  void put(T value) {
    std::fwrite(&value, sizeof value, 1, f_);
  }
  template <class A>
  void all(const A& values) {
    for (const auto& v : values) put(v);
  }

 private:
  std::FILE* f_;
};

// Well-shaped designs near the examples' (each value within a factor of
// about two), one in four of them wild in one value, one in eight wild
// throughout.
std::vector<beam::Design> beam_designs(Random& r) {
  std::vector<beam::Design> designs(DESIGNS);
  for (auto& d : designs) {
    const std::uint64_t kind = r.next() % 8;
    for (int k = 0; k < beam::SEGMENTS; ++k) {
      d.heights[k] = kind == 0 ? wild(r) : static_cast<float>(r.between(5, 100));
      d.widths[k] = kind == 0 ? wild(r) : static_cast<float>(r.between(0.5, 6));
    }
    if (kind == 1 || kind == 2) (r.next() % 2 ? d.heights : d.widths)[r.next() % beam::SEGMENTS] = wild(r);
  }
  return designs;
}

std::vector<truss::Design> truss_designs(Random& r) {
  std::vector<truss::Design> designs(DESIGNS);
  for (auto& d : designs) {
    const std::uint64_t kind = r.next() % 8;
    for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) {
      d.nodes[k] = {static_cast<float>(r.between(6.05 - k, 6.95 - k)), static_cast<float>(r.between(0.05, 1.5))};
    }
    d.panel_length = static_cast<float>(r.between(0.5, 2));
    d.height = static_cast<float>(r.between(0.5, 2));
    for (auto& load : d.loads) load = static_cast<float>(r.between(-10000, 10000));
    if (kind == 0) {
      for (auto& n : d.nodes) n = {wild(r), wild(r)};
      d.panel_length = wild(r);
      d.height = wild(r);
      for (auto& load : d.loads) load = wild(r);
    } else if (kind == 1 || kind == 2) {
      const std::uint64_t at = r.next() % truss::DESIGN_VALUES;
      if (at < 12) (at % 2 ? d.nodes[at / 2].y : d.nodes[at / 2].x) = wild(r);
      else if (at == 12) d.panel_length = wild(r);
      else if (at == 13) d.height = wild(r);
      else d.loads[at - 14] = wild(r);
    }
  }
  return designs;
}

void write_result(File& f, const beam::Result& r) {
  f.put(r.volume);
  f.all(r.constraints);
}

void write_result(File& f, const truss::Result& r) {
  f.put(r.weight);
  f.all(r.angles);
  f.put(r.min_length);
  f.put(r.max_length);
  f.all(r.forces);
  f.all(r.radii);
  f.all(r.lengths);
  for (const auto& p : r.node_positions) f.put(p.x), f.put(p.y);
  for (const auto& p : r.outline) f.put(p.x), f.put(p.y);
  f.put(r.guards);
  for (auto kind : r.kinds) f.put(static_cast<std::uint32_t>(kind));
  f.put(r.reference_radius);
  f.all(r.inner_radii);
  f.all(r.bar_weights);
  f.put(r.equilibrium_residual);
  f.put(static_cast<std::uint32_t>(r.sound));
}

void write_result(File& f, const beam::Derivatives& r) {
  f.put(r.volume);
  f.all(r.constraints);
  f.all(r.d_volume);
  for (const auto& row : r.d_constraints) f.all(row);
}

void write_result(File& f, const truss::Derivatives& r) {
  f.put(r.weight);
  f.all(r.angles);
  f.put(r.min_length);
  f.put(r.max_length);
  f.all(r.forces);
  f.all(r.radii);
  f.all(r.lengths);
  f.put(r.guards);
  f.put(std::uint32_t{0});
  f.all(r.d_weight);
  for (const auto& row : r.d_angles) f.all(row);
  f.all(r.d_min_length);
  f.all(r.d_max_length);
  for (const auto& row : r.d_forces) f.all(row);
  for (const auto& row : r.d_radii) f.all(row);
  for (const auto& row : r.d_lengths) f.all(row);
}

void write_result(File& f, const beam::problem::Values& v) {
  f.put(v.objective);
  f.all(v.constraints);
}

void write_result(File& f, const beam::problem::Derivatives& d) {
  f.put(d.objective);
  f.all(d.constraints);
  f.all(d.d_objective);
  for (const auto& row : d.d_constraints) f.all(row);
}

void write_result(File& f, const truss::problem::Derivatives& d) {
  f.put(d.objective);
  f.all(d.constraints);
  f.all(d.d_objective);
  for (const auto& row : d.d_constraints) f.all(row);
  f.put(d.guards);
  f.put(std::uint32_t{0});
}

void write_result(File& f, const truss::problem::Values& v) {
  f.put(v.objective);
  f.all(v.constraints);
  f.put(static_cast<std::uint32_t>(v.sound));
  f.put(v.guards);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: capi_reference DIR\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  Random r;

  const auto beams = beam_designs(r);
  const auto trusses = truss_designs(r);
  {
    File in(dir + "beam_designs.bin"), out(dir + "beam_results.bin");
    for (const auto& d : beams) in.all(d.heights), in.all(d.widths), write_result(out, beam::evaluate(d));
  }
  {
    File in(dir + "truss_designs.bin"), out(dir + "truss_results.bin");
    for (const auto& d : trusses) {
      for (const auto& n : d.nodes) in.put(n.x), in.put(n.y);
      in.put(d.panel_length), in.put(d.height), in.all(d.loads);
      write_result(out, truss::evaluate(d));
    }
  }
  // The derivatives at the first designs, each value moved off single
  // precision by a relative step of up to 1e-9 (a wild one kept as it is).
  {
    File in(dir + "beam_designs_d.bin"), out(dir + "beam_derivatives.bin");
    for (int i = 0; i < DERIVATIVES; ++i) {
      beam::DesignD d = beams[i];
      for (auto& h : d.heights) h *= 1 + r.between(-1e-9, 1e-9);
      for (auto& w : d.widths) w *= 1 + r.between(-1e-9, 1e-9);
      in.all(d.heights), in.all(d.widths), write_result(out, beam::derivatives(d));
    }
  }
  {
    File in(dir + "truss_designs_d.bin"), out(dir + "truss_derivatives.bin");
    for (int i = 0; i < DERIVATIVES; ++i) {
      truss::DesignD d = trusses[i];
      for (auto& n : d.nodes) n.x *= 1 + r.between(-1e-9, 1e-9), n.y *= 1 + r.between(-1e-9, 1e-9);
      for (const auto& n : d.nodes) in.put(n.x), in.put(n.y);
      in.put(d.panel_length), in.put(d.height), in.all(d.loads);
      write_result(out, truss::derivatives(d));
    }
  }
  // Problem vectors: within the box, a little beyond it, or wild.
  {
    File in(dir + "beam_x.bin"), out(dir + "beam_problem.bin");
    File in_d(dir + "beam_x_d.bin"), out_d(dir + "beam_problem_derivatives.bin");
    for (int i = 0; i < DESIGNS; ++i) {
      std::array<double, beam::problem::VARIABLES> x;
      const bool any = r.next() % 8 == 0;
      for (int k = 0; k < beam::problem::VARIABLES; ++k) {
        const double span = beam::problem::UPPER[k] - beam::problem::LOWER[k];
        x[k] = any ? double(wild(r)) : r.between(beam::problem::LOWER[k] - 0.1 * span, beam::problem::UPPER[k]);
      }
      in.all(x), write_result(out, beam::problem::evaluate(x));
      if (i < DERIVATIVES) in_d.all(x), write_result(out_d, beam::problem::derivatives(x));
    }
  }
  {
    File in(dir + "truss_x.bin"), out(dir + "truss_problem.bin");
    File in_d(dir + "truss_x_d.bin"), out_d(dir + "truss_problem_derivatives.bin");
    const truss::problem::Settings settings;
    for (int i = 0; i < DESIGNS; ++i) {
      std::array<double, truss::problem::VARIABLES> x;
      const bool any = r.next() % 8 == 0;
      for (int k = 0; k < truss::problem::VARIABLES; ++k) {
        const double span = truss::problem::UPPER[k] - truss::problem::LOWER[k];
        x[k] = any ? double(wild(r)) : r.between(truss::problem::LOWER[k] - 0.1 * span, truss::problem::UPPER[k]);
      }
      in.all(x), write_result(out, truss::problem::evaluate(settings, x));
      if (i < DERIVATIVES) in_d.all(x), write_result(out_d, truss::problem::derivatives(settings, x));
    }
  }
  return 0;
}
