// Faults injected end to end into the built programs: a full disk under a
// result file, files and folders the program may not read or write, names
// that are folders, and a driver's bad run that left the input cut off at any
// byte. Every run must end in one of the named outcomes, within a time limit,
// and leave no result file wrong.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/run_program.hpp"
#include "../support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::crlf_records;
using test_support::ScratchDir;
using test_support::slurp;

constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
// A run that takes longer is taken as hanging and killed.
constexpr auto TIME_LIMIT = std::chrono::seconds(20);

// Child exit codes of the launcher itself, before the program runs.
constexpr int CANNOT_DROP_PRIVILEGES = 125;
constexpr int CANNOT_REACH_PROGRAM = 124;

const char* const TRUSS_RESULTS[] = {"weight.out", "trussplot.out", "barradii.out"};
const std::string OLD = "old results of an earlier run\r\n";

std::string beam_example() { return slurp(EXAMPLES_DIR "/beam/BeamIn.txt"); }
std::string truss_example() { return slurp(EXAMPLES_DIR "/truss/weight.inp"); }

struct Outcome {
  bool hung = false;
  int signal = 0;        // the signal that ended the program, if one did
  int exit_status = -1;  // when it ended by itself
  std::string out, err;
};

struct Launch {
  Launch(std::string program_path, fs::path folder, bool as_nobody = false)
      : program(std::move(program_path)), dir(std::move(folder)), unprivileged(as_nobody) {}
  std::string program;
  fs::path dir;
  bool unprivileged;        // as nobody when the tests run as root
  std::string stdout_path;  // empty: a capture file
  std::string stderr_path;
  rlim_t file_size_limit = 0;  // when set, no file grows beyond it
};

// One started program; finish() waits for it with the time limit.
class Started {
 public:
  explicit Started(const Launch& launch) : capture_() {
    const std::string out = launch.stdout_path.empty() ? capture_.file("out") : launch.stdout_path;
    const std::string err = launch.stderr_path.empty() ? capture_.file("err") : launch.stderr_path;
    out_capture_ = launch.stdout_path.empty();
    err_capture_ = launch.stderr_path.empty();
    const bool drop = launch.unprivileged && geteuid() == 0;
    pid_ = fork();
    if (pid_ == 0) {
      int in_fd = open("/dev/null", O_RDONLY);
      int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
      dup2(in_fd, 0);
      dup2(out_fd, 1);
      dup2(err_fd, 2);
      if (launch.file_size_limit != 0) {
        // A write past the limit fails (EFBIG) instead of ending the program.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{launch.file_size_limit, launch.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      if (drop && (setgroups(0, nullptr) != 0 || setgid(NOGROUP) != 0 || setuid(NOBODY) != 0))
        _exit(CANNOT_DROP_PRIVILEGES);
      if (chdir(launch.dir.c_str()) != 0 || access(launch.program.c_str(), X_OK) != 0) _exit(CANNOT_REACH_PROGRAM);
      test_support::exec_program(launch.program);
      _exit(127);
    }
  }

  Outcome finish() {
    Outcome outcome;
    if (pid_ < 0) {
      ADD_FAILURE() << "cannot start a program: fork failed";
      return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + TIME_LIMIT;
    int status = 0;
    for (;;) {
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        outcome.hung = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    if (out_capture_) outcome.out = slurp(capture_.file("out"));
    if (err_capture_) outcome.err = slurp(capture_.file("err"));
    return outcome;
  }

 private:
  ScratchDir capture_;
  bool out_capture_ = true, err_capture_ = true;
  pid_t pid_ = -1;
};

Outcome run(const Launch& launch) { return Started(launch).finish(); }

// The fatal failure's one line on standard error.
std::string diagnostic_prefix(const std::string& program, int number) {
  return program + ": severe (" + std::to_string(number) + "): ";
}

void expect_fatal(const Outcome& o, const std::string& program, int number, const std::string& full_path) {
  EXPECT_FALSE(o.hung);
  EXPECT_EQ(o.exit_status, number) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind(diagnostic_prefix(program, number), 0), 0u) << o.err;
  const std::string tail = ", unit 10, file " + full_path + "\n";
  ASSERT_GE(o.err.size(), tail.size()) << o.err;
  EXPECT_EQ(o.err.substr(o.err.size() - tail.size()), tail) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

std::string beam_error_line(int IOS) {
  char line[64];
  std::snprintf(line, sizeof line, "<Eval>ERROR: Cannot Open File: BeamIn.txt IOS:%5d\r\n", IOS);
  return line;
}

const std::string TRUSS_ERROR_LINE = "ERROR OPENING INPUT FILE weight.inp\r\n";

// The result files of a good run on the example input, to compare with.
struct TrussReference {
  std::string files[3];
};

const TrussReference& truss_reference() {
  static const TrussReference reference = [] {
    ScratchDir dir;
    dir.write("weight.inp", truss_example());
    Outcome o = run({LATTICEMASS_PROGRAM, dir.path()});
    EXPECT_EQ(o.exit_status, 0) << o.err;
    TrussReference r;
    for (int i = 0; i < 3; ++i) r.files[i] = dir.read(TRUSS_RESULTS[i]);
    return r;
  }();
  return reference;
}

const std::string& beam_reference() {
  static const std::string reference = [] {
    ScratchDir dir;
    dir.write("BeamIn.txt", beam_example());
    Outcome o = run({STEPSPAN_PROGRAM, dir.path()});
    EXPECT_EQ(o.exit_status, 0) << o.err;
    return dir.read("BeamOut.txt");
  }();
  return reference;
}

// ---------------------------------------------------------------------------
// A full disk under a result file: the write failure 38.

TEST(DiskFull, StepspanResultFileIsTheWriteFailure) {
  ScratchDir dir;
  dir.write("BeamIn.txt", beam_example());
  fs::create_symlink("/dev/full", dir.path() / "BeamOut.txt");
  Outcome o = run({STEPSPAN_PROGRAM, dir.path()});
  expect_fatal(o, "stepspan", 38, dir.file("BeamOut.txt"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "BeamOut.txt"));
}

TEST(DiskFull, LatticemassKeepsTheResultFilesClosedBeforeIt) {
  const TrussReference& reference = truss_reference();
  for (int full = 0; full < 3; ++full) {
    SCOPED_TRACE(TRUSS_RESULTS[full]);
    ScratchDir dir;
    dir.write("weight.inp", truss_example());
    for (int i = 0; i < 3; ++i) {
      if (i == full) fs::create_symlink("/dev/full", dir.path() / TRUSS_RESULTS[i]);
      else dir.write(TRUSS_RESULTS[i], OLD);
    }
    Outcome o = run({LATTICEMASS_PROGRAM, dir.path()});
    expect_fatal(o, "latticemass", 38, dir.file(TRUSS_RESULTS[full]));
    for (int i = 0; i < full; ++i) EXPECT_EQ(dir.read(TRUSS_RESULTS[i]), reference.files[i]) << TRUSS_RESULTS[i];
    for (int i = full + 1; i < 3; ++i) EXPECT_EQ(dir.read(TRUSS_RESULTS[i]), OLD) << TRUSS_RESULTS[i];
  }
}

// A result file that can grow only so far: the bytes that reached it are
// the start of the good run's, and nothing of an older, longer file is left
// behind them.
TEST(DiskFull, FileSizeLimitLeavesOnlyTheLeadingNewBytes) {
  {
    ScratchDir dir;
    dir.write("BeamIn.txt", beam_example());
    dir.write("BeamOut.txt", std::string(5000, 'x'));
    Launch launch{STEPSPAN_PROGRAM, dir.path()};
    launch.file_size_limit = 200;
    expect_fatal(run(launch), "stepspan", 38, dir.file("BeamOut.txt"));
    EXPECT_EQ(dir.read("BeamOut.txt"), beam_reference().substr(0, 200));
  }
  {
    ScratchDir dir;
    dir.write("weight.inp", truss_example());
    for (const char* name : TRUSS_RESULTS) dir.write(name, OLD);
    dir.write("weight.out", std::string(5000, 'x'));
    Launch launch{LATTICEMASS_PROGRAM, dir.path()};
    launch.file_size_limit = 1000;
    expect_fatal(run(launch), "latticemass", 38, dir.file("weight.out"));
    EXPECT_EQ(dir.read("weight.out"), truss_reference().files[0].substr(0, 1000));
    EXPECT_EQ(dir.read("trussplot.out"), OLD);
    EXPECT_EQ(dir.read("barradii.out"), OLD);
  }
}

// The error line cannot reach a full standard output: the write failure on
// the standard output, and still no result file touched.
TEST(DiskFull, ErrorLineOnAFullStandardOutput) {
  for (const char* program : {STEPSPAN_PROGRAM, LATTICEMASS_PROGRAM}) {
    SCOPED_TRACE(program);
    ScratchDir dir;
    dir.write("BeamOut.txt", OLD);
    dir.write("weight.out", OLD);
    Launch launch{program, dir.path()};
    launch.stdout_path = "/dev/full";
    Outcome o = run(launch);
    const std::string name = fs::path(program).filename().string();
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.exit_status, 38) << o.err;
    EXPECT_EQ(o.err.rfind(diagnostic_prefix(name, 38), 0), 0u) << o.err;
    EXPECT_EQ(dir.read("BeamOut.txt"), OLD);
    EXPECT_EQ(dir.read("weight.out"), OLD);
  }
}

// With nowhere to write the diagnostic line, the exit status still tells.
TEST(DiskFull, FatalFailureOnAFullStandardError) {
  ScratchDir dir;
  dir.write("BeamIn.txt", "10\nH1 60\n");
  Launch launch{STEPSPAN_PROGRAM, dir.path()};
  launch.stderr_path = "/dev/full";
  Outcome o = run(launch);
  EXPECT_FALSE(o.hung);
  EXPECT_EQ(o.exit_status, 24);
  EXPECT_FALSE(dir.exists("BeamOut.txt"));
}

// ---------------------------------------------------------------------------
// Files and folders that may not be read or written, as an unprivileged user.
// The same modes deny the owner, so a run as an ordinary user needs no change
// of user; as root the program runs as nobody.

class Unprivileged : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) return;
    // Can a program be started as nobody from here at all?
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    Launch probe{STEPSPAN_PROGRAM, dir.path(), true};
    Outcome o = run(probe);
    if (o.exit_status == CANNOT_DROP_PRIVILEGES) GTEST_SKIP() << "cannot change to user nobody here";
    if (o.exit_status == CANNOT_REACH_PROGRAM)
      GTEST_SKIP() << "user nobody cannot reach the built program " << STEPSPAN_PROGRAM;
  }

  static Outcome run_as_nobody(const char* program, const ScratchDir& dir) {
    return run({program, dir.path(), true});
  }
};

TEST_F(Unprivileged, InputThatMayNotBeReadGivesTheErrorLineWithStatus9) {
  {
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    dir.write("BeamIn.txt", beam_example());
    dir.write("BeamOut.txt", OLD);
    fs::permissions(dir.path() / "BeamIn.txt", fs::perms::none);
    Outcome o = run_as_nobody(STEPSPAN_PROGRAM, dir);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.out, beam_error_line(9));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(dir.read("BeamOut.txt"), OLD);
  }
  {
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    dir.write("weight.inp", truss_example());
    dir.write("weight.out", OLD);
    fs::permissions(dir.path() / "weight.inp", fs::perms::none);
    Outcome o = run_as_nobody(LATTICEMASS_PROGRAM, dir);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.out, TRUSS_ERROR_LINE);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(dir.read("weight.out"), OLD);
    EXPECT_FALSE(dir.exists("trussplot.out"));
  }
}

// A read-only input in a read-only folder is read all the same; the result
// file that cannot be created there is the open failure 9.
TEST_F(Unprivileged, ResultsThatMayNotBeWrittenAreTheOpenFailure9) {
  {
    SCOPED_TRACE("read-only BeamOut.txt");
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    dir.write("BeamIn.txt", beam_example());
    dir.write("BeamOut.txt", OLD);
    fs::permissions(dir.path() / "BeamOut.txt", fs::perms(0444));
    expect_fatal(run_as_nobody(STEPSPAN_PROGRAM, dir), "stepspan", 9, dir.file("BeamOut.txt"));
    EXPECT_EQ(dir.read("BeamOut.txt"), OLD);
  }
  {
    SCOPED_TRACE("read-only folder");
    ScratchDir dir;
    dir.write("BeamIn.txt", beam_example());
    fs::permissions(dir.path() / "BeamIn.txt", fs::perms(0444));
    fs::permissions(dir.path(), fs::perms(0555));
    expect_fatal(run_as_nobody(STEPSPAN_PROGRAM, dir), "stepspan", 9, dir.file("BeamOut.txt"));
    EXPECT_FALSE(dir.exists("BeamOut.txt"));
  }
  const TrussReference& reference = truss_reference();
  for (int denied = 0; denied < 3; ++denied) {
    SCOPED_TRACE(std::string("read-only ") + TRUSS_RESULTS[denied]);
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    dir.write("weight.inp", truss_example());
    for (const char* name : TRUSS_RESULTS) {
      dir.write(name, OLD);
      fs::permissions(dir.path() / name, fs::perms(0666));
    }
    fs::permissions(dir.path() / TRUSS_RESULTS[denied], fs::perms(0444));
    expect_fatal(run_as_nobody(LATTICEMASS_PROGRAM, dir), "latticemass", 9, dir.file(TRUSS_RESULTS[denied]));
    for (int i = 0; i < denied; ++i) EXPECT_EQ(dir.read(TRUSS_RESULTS[i]), reference.files[i]) << TRUSS_RESULTS[i];
    for (int i = denied; i < 3; ++i) EXPECT_EQ(dir.read(TRUSS_RESULTS[i]), OLD) << TRUSS_RESULTS[i];
  }
  {
    // weight.out may be written, but trussplot.out cannot be created.
    SCOPED_TRACE("read-only folder with a writable weight.out");
    ScratchDir dir;
    dir.write("weight.inp", truss_example());
    dir.write("weight.out", OLD);
    fs::permissions(dir.path() / "weight.out", fs::perms(0666));
    fs::permissions(dir.path(), fs::perms(0555));
    expect_fatal(run_as_nobody(LATTICEMASS_PROGRAM, dir), "latticemass", 9, dir.file("trussplot.out"));
    EXPECT_EQ(dir.read("weight.out"), reference.files[0]);
    EXPECT_FALSE(dir.exists("trussplot.out"));
    EXPECT_FALSE(dir.exists("barradii.out"));
  }
}

// ---------------------------------------------------------------------------
// Names that are folders. A folder opens for reading and its first read
// fails: the read failure 39, reported by stepspan's count read as its status
// and fatal in latticemass. A folder cannot be opened for writing: 9.

TEST(FolderNames, InputThatIsAFolderIsTheReadFailure39) {
  {
    ScratchDir dir;
    fs::create_directory(dir.path() / "BeamIn.txt");
    dir.write("BeamOut.txt", OLD);
    Outcome o = run({STEPSPAN_PROGRAM, dir.path()});
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.out, beam_error_line(39));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(dir.read("BeamOut.txt"), OLD);
  }
  {
    ScratchDir dir;
    fs::create_directory(dir.path() / "weight.inp");
    dir.write("weight.out", OLD);
    expect_fatal(run({LATTICEMASS_PROGRAM, dir.path()}), "latticemass", 39, dir.file("weight.inp"));
    EXPECT_EQ(dir.read("weight.out"), OLD);
    EXPECT_FALSE(dir.exists("trussplot.out"));
  }
}

// An input that never ends a record (an endless device) is a read failure
// once the record passes the longest length kept in memory, not a run that
// eats all memory.
TEST(EndlessInput, RecordWithoutEndIsTheReadFailure39) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
  {
    ScratchDir dir;
    fs::create_symlink("/dev/zero", dir.path() / "BeamIn.txt");
    dir.write("BeamOut.txt", OLD);
    Outcome o = run({STEPSPAN_PROGRAM, dir.path()});
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.out, beam_error_line(39));
    EXPECT_EQ(dir.read("BeamOut.txt"), OLD);
  }
  {
    ScratchDir dir;
    fs::create_symlink("/dev/zero", dir.path() / "weight.inp");
    expect_fatal(run({LATTICEMASS_PROGRAM, dir.path()}), "latticemass", 39, dir.file("weight.inp"));
    EXPECT_FALSE(dir.exists("weight.out"));
  }
}

TEST(FolderNames, ResultThatIsAFolderIsTheOpenFailure9) {
  {
    ScratchDir dir;
    dir.write("BeamIn.txt", beam_example());
    fs::create_directory(dir.path() / "BeamOut.txt");
    expect_fatal(run({STEPSPAN_PROGRAM, dir.path()}), "stepspan", 9, dir.file("BeamOut.txt"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "BeamOut.txt"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "BeamOut.txt"));
  }
  const TrussReference& reference = truss_reference();
  for (int folder = 0; folder < 3; ++folder) {
    SCOPED_TRACE(TRUSS_RESULTS[folder]);
    ScratchDir dir;
    dir.write("weight.inp", truss_example());
    for (int i = 0; i < 3; ++i) {
      if (i == folder) fs::create_directory(dir.path() / TRUSS_RESULTS[i]);
      else dir.write(TRUSS_RESULTS[i], OLD);
    }
    expect_fatal(run({LATTICEMASS_PROGRAM, dir.path()}), "latticemass", 9, dir.file(TRUSS_RESULTS[folder]));
    for (int i = 0; i < folder; ++i) EXPECT_EQ(dir.read(TRUSS_RESULTS[i]), reference.files[i]) << TRUSS_RESULTS[i];
    for (int i = folder + 1; i < 3; ++i) EXPECT_EQ(dir.read(TRUSS_RESULTS[i]), OLD) << TRUSS_RESULTS[i];
  }
}

// ---------------------------------------------------------------------------
// A driver's bad run: the input cut off at every byte offset of the example.

enum class Expected { ErrorLine, EndOfFile, Conversion, Evaluated };

struct Cut {
  std::size_t length;
  Expected expected;
  std::unique_ptr<ScratchDir> dir;
  std::unique_ptr<Started> started;
};

// Runs the program on every prefix of input, a few at a time, and hands each
// outcome to check.
template <class Classify, class Check>
void run_every_cut(const char* program, const std::string& input_name, const std::string& result_name,
                   const std::string& input, Classify classify, Check check) {
  const std::size_t batch = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  for (std::size_t first = 0; first <= input.size(); first += batch) {
    std::vector<Cut> cuts;
    for (std::size_t n = first; n < first + batch && n <= input.size(); ++n) {
      Cut cut{n, classify(n), std::make_unique<ScratchDir>(), nullptr};
      cut.dir->write(input_name, input.substr(0, n));
      cut.dir->write(result_name, OLD);
      cut.started = std::make_unique<Started>(Launch{program, cut.dir->path()});
      cuts.push_back(std::move(cut));
    }
    for (Cut& cut : cuts) {
      SCOPED_TRACE("input cut after " + std::to_string(cut.length) + " bytes");
      Outcome o = cut.started->finish();
      ASSERT_FALSE(o.hung);
      ASSERT_EQ(o.signal, 0);
      check(cut, o);
      if (::testing::Test::HasFailure()) return;  // one cut's report is enough
    }
  }
}

// The prefix holds at least one character of the token that starts at
// offset start.
bool reaches(std::size_t length, std::size_t start) { return length > start; }

TEST(CutInput, BeamInAtEveryByteOffset) {
  const std::string input = beam_example();
  const std::string& reference = beam_reference();
  // The last value record is "WIDTH5 3.0": once its value has begun, "3",
  // "3." and "3.0" all read as 3.
  const std::size_t last_value = input.rfind(' ') + 1;
  auto classify = [&](std::size_t n) {
    if (input.substr(0, n).find_first_not_of(" \t\r\n") == std::string::npos) return Expected::ErrorLine;
    return reaches(n, last_value) ? Expected::Evaluated : Expected::EndOfFile;
  };
  run_every_cut(STEPSPAN_PROGRAM, "BeamIn.txt", "BeamOut.txt", input, classify, [&](const Cut& cut, const Outcome& o) {
    switch (cut.expected) {
      case Expected::ErrorLine:
        EXPECT_EQ(o.exit_status, 1);
        EXPECT_EQ(o.out, beam_error_line(-1));
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(cut.dir->read("BeamOut.txt"), OLD);
        break;
      case Expected::Evaluated:
        EXPECT_EQ(o.exit_status, 0) << o.err;
        EXPECT_EQ(o.out + o.err, "");
        EXPECT_EQ(cut.dir->read("BeamOut.txt"), reference);
        break;
      default:
        expect_fatal(o, "stepspan", 24, cut.dir->file("BeamIn.txt"));
        EXPECT_EQ(cut.dir->read("BeamOut.txt"), OLD);
        break;
    }
  });
}

TEST(CutInput, WeightInpAtEveryByteOffset) {
  const std::string input = truss_example();
  const TrussReference& reference = truss_reference();
  // Value lines (1-based) and where each of their tokens starts. A cut just
  // after the sign of a negative load leaves a lone "-": the conversion
  // failure, before the file's end is reached.
  const std::vector<int> value_lines = {15, 16, 17, 18, 19, 20, 24, 26, 35, 36, 37, 38, 39, 40, 41};
  std::vector<std::size_t> lone_sign_cuts;
  std::size_t last_token = 0, line_start = 0;
  for (int line = 1; line_start < input.size(); ++line) {
    std::size_t line_end = input.find('\n', line_start);
    if (std::find(value_lines.begin(), value_lines.end(), line) != value_lines.end()) {
      for (std::size_t i = line_start; i < line_end; ++i) {
        bool starts = input[i] != ' ' && (i == line_start || input[i - 1] == ' ');
        if (!starts) continue;
        last_token = i;
        if (input[i] == '-') lone_sign_cuts.push_back(i + 1);
      }
    }
    line_start = line_end + 1;
  }
  ASSERT_EQ(lone_sign_cuts.size(), 7u);  // the seven loads
  const std::string last_load = input.substr(last_token, input.find('\n', last_token) - last_token);
  ASSERT_EQ(last_load, "-5000.0");
  auto classify = [&](std::size_t n) {
    if (std::find(lone_sign_cuts.begin(), lone_sign_cuts.end(), n) != lone_sign_cuts.end()) return Expected::Conversion;
    return reaches(n, last_token) ? Expected::Evaluated : Expected::EndOfFile;
  };
  run_every_cut(LATTICEMASS_PROGRAM, "weight.inp", "weight.out", input, classify, [&](const Cut& cut, const Outcome& o) {
    switch (cut.expected) {
      case Expected::Evaluated: {
        EXPECT_EQ(o.exit_status, 0) << o.err;
        EXPECT_EQ(o.out + o.err, "");
        // The last load cut to -5, -50 or -500 is another design, written
        // whole; from "-5000" on it is the example's.
        const bool whole_load = cut.length >= last_token + 5;
        const std::size_t records[] = {72, 30, 27};
        for (int i = 0; i < 3; ++i) {
          std::string written = cut.dir->read(TRUSS_RESULTS[i]);
          EXPECT_EQ(crlf_records(written).size(), records[i]) << TRUSS_RESULTS[i];
          if (whole_load) {
            EXPECT_EQ(written, reference.files[i]) << TRUSS_RESULTS[i];
          }
        }
        break;
      }
      default:
        expect_fatal(o, "latticemass", cut.expected == Expected::Conversion ? 64 : 24, cut.dir->file("weight.inp"));
        EXPECT_EQ(cut.dir->read("weight.out"), OLD);
        EXPECT_FALSE(cut.dir->exists("trussplot.out"));
        EXPECT_FALSE(cut.dir->exists("barradii.out"));
        break;
    }
  });
}

}  // namespace
