// Every byte both programs write, for a few hundred generated designs, is
// the same on every build: each run's status, console output and result
// files go into one digest per design, compared with the table in
// same_bits.txt, which the x86-64 build wrote. A build whose arithmetic
// rounds anywhere differently (x87 maths, a contracted multiply-add, a
// value-changing optimisation, another libm) or whose renderings differ on
// another word order or word size moves digests here.
//
// The designs come from a fixed-seed generator as decimal text built from
// integers only, so every build reads the same inputs: well-shaped designs,
// such designs with a few wild values, and designs of wild values alone
// (any magnitude a single-precision value holds, zero, negative sizes).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../support/run_program.hpp"
#include "../support/scratch_dir.hpp"

namespace {

using test_support::ScratchDir;

constexpr int DESIGNS = 160;  // per program

class DecimalText {
 public:
  explicit DecimalText(std::uint32_t seed) : bits_(seed) {}

  std::uint32_t below(std::uint32_t n) { return bits_() % n; }
  bool one_in(std::uint32_t n) { return below(n) == 0; }

  // A value between low and high, both in units of 10^-decimals, written
  // with that many decimals.
  std::string fixed(long long low, long long high, int decimals) {
    long long scaled = low + static_cast<long long>(below(static_cast<std::uint32_t>(high - low + 1)));
    std::string text = scaled < 0 ? "-" : "";
    std::string digits = std::to_string(scaled < 0 ? -scaled : scaled);
    const std::size_t fraction = static_cast<std::size_t>(decimals);
    if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
    text.append(digits, 0, digits.size() - fraction);
    if (fraction > 0) text.append(".").append(digits, digits.size() - fraction);
    return text;
  }

  // Up to 12 digits with the point anywhere, a sign and often an exponent:
  // magnitudes below 10^35 (single precision reaches 3.4 * 10^38) down to
  // subnormals and zero.
  std::string wild() {
    std::string text = below(3) == 0 ? "-" : "";
    int count = 1 + static_cast<int>(below(12));
    int point = static_cast<int>(below(static_cast<std::uint32_t>(count + 1)));
    for (int i = 0; i < count; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + below(10));
    }
    if (below(2) == 0) {
      int exponent = static_cast<int>(below(80)) - 45 - point;
      text.append(below(2) == 0 ? "E" : "e").append(std::to_string(exponent));
    }
    return text;
  }

 private:
  std::mt19937 bits_;
};

enum class Kind { WellShaped, SomeWild, AllWild };

Kind kind_of(int design) {
  switch (design % 4) {
    case 2: return Kind::SomeWild;
    case 3: return Kind::AllWild;
    default: return Kind::WellShaped;
  }
}

std::string value(DecimalText& text, Kind kind, long long low, long long high, int decimals) {
  const bool wild = kind == Kind::AllWild || (kind == Kind::SomeWild && text.one_in(4));
  return wild ? text.wild() : text.fixed(low, high, decimals);
}

std::string beam_input(int design) {
  DecimalText text(1000u + static_cast<std::uint32_t>(design));
  const Kind kind = kind_of(design);
  std::string input = "10\n";
  // Heights from 20 to 70, widths from 1 to 6, with up to six decimals.
  auto record = [&](const std::string& label, long long low, long long high) {
    int decimals = static_cast<int>(text.below(7));
    long long unit = 1;
    for (int d = 0; d < decimals; ++d) unit *= 10;
    input += label + " " + value(text, kind, low * unit, high * unit, decimals) + "\n";
  };
  for (int i = 1; i <= 5; ++i) record("HEIGHT" + std::to_string(i), 20, 70);
  for (int i = 1; i <= 5; ++i) record("WIDTH" + std::to_string(i), 1, 6);
  return input;
}

std::string truss_input(int design) {
  static const std::vector<std::string> example = [] {
    std::vector<std::string> lines;
    std::istringstream in(test_support::slurp(EXAMPLES_DIR "/truss/weight.inp"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }();
  DecimalText text(2000u + static_cast<std::uint32_t>(design));
  const Kind kind = kind_of(design);
  std::vector<std::string> lines = example;
  for (int k = 0; k < 6; ++k) {
    // Design node k + 1 near its panel: x factor 6.5 - k, y factor up to 1.3.
    // The two values drawn in this order on every build (the operands of
    // one expression may be evaluated in any order).
    const long long x = 6500 - 1000 * k;
    const std::string x_factor = value(text, kind, x - 600, x + 600, 3);
    const std::string y_factor = value(text, kind, 50, 1300, 3);
    lines[static_cast<std::size_t>(14 + k)] = std::to_string(k + 1) + "  " + x_factor + "  " + y_factor;
  }
  lines[23] = value(text, kind, 2000, 50000, 4);  // panel length
  lines[25] = value(text, kind, 2000, 50000, 4);  // truss height
  for (int k = 0; k < 7; ++k)
    lines[static_cast<std::size_t>(34 + k)] = std::to_string(k + 1) + "  " + value(text, kind, -2000000, 2000000, 2);
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  return input;
}

// FNV-1a over the run's status, streams and result files, each with its
// length; the scratch folder's name, which a diagnostic holds, left out.
std::uint64_t digest_of(test_support::ProgramRun run, const ScratchDir& dir, const std::vector<const char*>& results) {
  for (std::size_t at; (at = run.err.find(dir.path().string())) != std::string::npos;)
    run.err.replace(at, dir.path().string().size(), "DIR");
  std::uint64_t hash = 0xcbf29ce484222325u;
  auto add = [&](const std::string& bytes) {
    for (char c : std::to_string(bytes.size()) + ":" + bytes) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3u;
    }
  };
  add(std::to_string(run.exit_status));
  add(run.out);
  add(run.err);
  for (const char* name : results) add(dir.exists(name) ? dir.read(name) : "<none>");
  return hash;
}

std::string hex(std::uint64_t value) {
  std::ostringstream out;
  out << std::hex;
  out.width(16);
  out.fill('0');
  out << value;
  return out.str();
}

// The table's lines "<program> <design> <digest>"; '#' starts a comment.
std::map<std::string, std::string> reference_table() {
  std::map<std::string, std::string> table;
  std::ifstream in(SAME_BITS_TABLE);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string program, design, digest;
    fields >> program >> design >> digest;
    table[program + " " + design] = digest;
  }
  return table;
}


// Runs every design, a few at a time, and compares each digest with the
// table. On a difference the whole table of this build's digests goes to
// same_bits.<program>.txt in the working folder, for a deliberate change.
void expect_reference_digests(const test_support::Program& program, std::string (*input)(int design)) {
  const auto table = reference_table();
  EXPECT_FALSE(table.empty()) << "no table at " << SAME_BITS_TABLE;
  std::vector<std::string> actual(DESIGNS);
  int differing = 0;
  constexpr int BATCH = 8;
  for (int first = 0; first < DESIGNS; first += BATCH) {
    std::vector<std::unique_ptr<ScratchDir>> dirs;
    std::vector<test_support::StartedProgram> started;
    for (int design = first; design < first + BATCH && design < DESIGNS; ++design) {
      dirs.push_back(std::make_unique<ScratchDir>());
      dirs.back()->write(program.input_name, input(design));
      started.push_back(test_support::start_program(program.path, dirs.back()->path()));
    }
    for (std::size_t i = 0; i < started.size(); ++i) {
      const int design = first + static_cast<int>(i);
      const auto run = test_support::wait_for(started[i]);
      actual[static_cast<std::size_t>(design)] = hex(digest_of(run, *dirs[i], program.result_names));
      const auto expected = table.find(std::string(program.name) + " " + std::to_string(design));
      const std::string want = expected == table.end() ? "(none)" : expected->second;
      if (actual[static_cast<std::size_t>(design)] != want && ++differing <= 3) {
        ADD_FAILURE() << program.name << " design " << design << ": digest "
                      << actual[static_cast<std::size_t>(design)] << ", table " << want << "; exit status "
                      << run.exit_status << ", input:\n"
                      << input(design) << run.out << run.err;
      }
    }
  }
  if (differing > 0) {
    const std::string path = std::string("same_bits.") + program.name + ".txt";
    std::ofstream out(path);
    for (int design = 0; design < DESIGNS; ++design)
      out << program.name << " " << design << " " << actual[static_cast<std::size_t>(design)] << "\n";
    ADD_FAILURE() << differing << " of " << DESIGNS << " designs differ; this build's digests are in " << path;
  }
}

TEST(SameBits, StepspanDesignsGiveTheReferenceBytes) {
  expect_reference_digests(test_support::STEPSPAN, beam_input);
}

TEST(SameBits, LatticemassDesignsGiveTheReferenceBytes) {
  expect_reference_digests(test_support::LATTICEMASS, truss_input);
}

}  // namespace
