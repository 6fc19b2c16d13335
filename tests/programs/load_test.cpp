// Many runs at once, as a driver's cluster starts them: a few hundred folders
// side by side, each running design after design of one program, every run
// ending 0 with nothing on its streams and result files equal byte for byte
// to the ones its design gives when run alone. Each run replaces the results
// of the design before it in its folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/run_program.hpp"
#include "../support/sanitized.hpp"
#include "../support/scratch_dir.hpp"

namespace {

using test_support::ScratchDir;
using test_support::slurp;

// Sanitized programs start several times slower, and an emulated one costs
// an emulator process of its own: fewer runs there, fewer at once.
constexpr bool SLOW_START = test_support::SANITIZED || test_support::EMULATED;
constexpr int RUNS = SLOW_START ? 400 : 3000;
constexpr int AT_ONCE = SLOW_START ? 40 : 250;
constexpr int DESIGNS = 6;  // per program
constexpr auto TIME_LIMIT = std::chrono::seconds(60);

using test_support::LATTICEMASS;
using test_support::Program;
using test_support::STEPSPAN;

struct Design {
  std::string input;
  std::vector<std::string> results;  // as the design gives them run alone
};

// Beam design d: every height 0.5 d above the example's, every width
// 0.125 d wider.
std::string beam_input(int d) {
  std::string text = "10\n";
  char line[64];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(line, sizeof line, "HEIGHT%d %d.%d\n", i + 1, 60 - 5 * i + d / 2, d % 2 * 5);
    text += line;
  }
  for (int i = 0; i < 5; ++i) {
    std::snprintf(line, sizeof line, "WIDTH%d %d.%03d\n", i + 1, 3 + d / 8, d % 8 * 125);
    text += line;
  }
  return text;
}

// Truss design d: the example with each load 250 d newtons larger.
std::string truss_input(int d) {
  const std::string example = slurp(EXAMPLES_DIR "/truss/weight.inp");
  std::string text;
  std::size_t start = 0;
  for (int line = 1; start < example.size(); ++line) {
    const std::size_t end = example.find('\n', start) + 1;
    if (line >= 35 && line <= 41) {
      text += std::to_string(line - 34) + "  -" + std::to_string(5000 + 250 * d) + ".0\n";
    } else {
      text += example.substr(start, end - start);
    }
    start = end;
  }
  return text;
}

std::vector<Design> designs_of(const Program& program) {
  std::vector<Design> designs;
  for (int d = 0; d < DESIGNS; ++d) {
    Design design;
    design.input = program.path == STEPSPAN.path ? beam_input(d) : truss_input(d);
    ScratchDir dir;
    dir.write(program.input_name, design.input);
    const test_support::ProgramRun run = test_support::run_program(program.path, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    for (const char* name : program.result_names) design.results.push_back(dir.read(name));
    designs.push_back(std::move(design));
  }
  // The designs must give different results, or a mixed-up run would pass.
  EXPECT_NE(designs[0].results[0], designs[1].results[0]);
  return designs;
}

// One folder and the run going on in it.
struct Slot {
  const Program* program = nullptr;
  const std::vector<Design>* designs = nullptr;
  std::unique_ptr<ScratchDir> dir;
  int design = 0;  // of the run going on
  test_support::StartedProgram started;
};

// Starts the slot's program on a design, held at the gate.
pid_t start(Slot& slot, int design, const int (&gate)[2]) {
  slot.design = design;
  // The driver writes the input, then starts the program in the folder.
  slot.dir->write(slot.program->input_name, (*slot.designs)[design].input);
  slot.started = test_support::start_program(slot.program->path, slot.dir->path(), &gate);
  return slot.started.pid;
}

// What is wrong with the run that just ended in the slot; empty when nothing.
std::string check(const Slot& slot, int status) {
  const std::string where = std::string(slot.program->path) + " design " + std::to_string(slot.design) + " in " +
                            slot.dir->path().string() + ": ";
  const test_support::ProgramRun run = test_support::ended(slot.started, status);
  if (run.exit_status != 0) return where + "ended with wait status " + std::to_string(status) + ", " + run.err;
  if (!run.out.empty() || !run.err.empty()) return where + "wrote to its standard streams: " + run.out + run.err;
  const Design& design = (*slot.designs)[slot.design];
  for (std::size_t i = 0; i < design.results.size(); ++i) {
    if (slot.dir->read(slot.program->result_names[i]) != design.results[i])
      return where + slot.program->result_names[i] + " differs from the design's";
  }
  return {};
}

// The runs go in waves: every folder's program is started and held at a
// gate, then all are let go at once, and the next wave begins when all have
// ended. Each wave gives every folder the next design, over the results of
// the one before.
TEST(ManyRunsAtOnce, EveryResultIsItsDesignsExactly) {
  const std::vector<Design> beam_designs = designs_of(STEPSPAN);
  const std::vector<Design> truss_designs = designs_of(LATTICEMASS);
  ASSERT_FALSE(::testing::Test::HasFailure());

  std::vector<Slot> slots(AT_ONCE);
  for (int s = 0; s < AT_ONCE; ++s) {
    slots[s].program = s % 2 == 0 ? &STEPSPAN : &LATTICEMASS;
    slots[s].designs = s % 2 == 0 ? &beam_designs : &truss_designs;
    slots[s].dir = std::make_unique<ScratchDir>();
  }
  int checked = 0;
  std::vector<std::string> faults;
  const auto begin = std::chrono::steady_clock::now();
  const auto deadline = begin + TIME_LIMIT;
  for (int wave = 0; checked < RUNS && faults.empty(); ++wave) {
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::map<pid_t, Slot*> running;
    for (int s = 0; s < AT_ONCE && checked + static_cast<int>(running.size()) < RUNS; ++s) {
      const pid_t pid = start(slots[s], (s / 2 + wave) % DESIGNS, gate);
      if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        break;
      }
      running[pid] = &slots[s];
    }
    close(gate[0]);
    close(gate[1]);  // all go
    while (!running.empty()) {
      int status = 0;
      const pid_t pid = waitpid(-1, &status, WNOHANG);
      if (pid < 0) break;
      if (pid == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          for (const auto& [p, slot] : running) kill(p, SIGKILL);
          for (const auto& [p, slot] : running) waitpid(p, &status, 0);
          FAIL() << running.size() << " runs still going after " << TIME_LIMIT.count() << " s; " << checked
                 << " checked";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      const auto found = running.find(pid);
      if (found == running.end()) continue;
      ++checked;
      if (std::string fault = check(*found->second, status); !fault.empty()) faults.push_back(fault);
      running.erase(found);
    }
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  for (std::size_t i = 0; i < faults.size() && i < 5; ++i) ADD_FAILURE() << faults[i];
  EXPECT_EQ(checked, RUNS);
  std::printf("%d runs, %d at once, in %.2f s\n", checked, AT_ONCE, seconds);
}

}  // namespace
