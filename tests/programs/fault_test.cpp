// Faults injected end to end into the built programs: a full disk under a
// result file, a file size limit, closed pipes, an address-space limit, cuts
// that fail, files and folders the program may not read or write, names
// that are folders, FIFOs with and without a process at the other end, and a
// driver's bad run that left the input cut off at any byte. Every run must
// end in one of the named outcomes, within a time limit, and leave no result
// file wrong. The programs run with every signal at its default disposition
// and none blocked, as a driver starts them.
#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../support/run_program.hpp"
#include "../support/sanitized.hpp"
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
constexpr int CANNOT_INJECT_FAULT = 123;
constexpr int CANNOT_REACH_PROGRAM = 124;
constexpr int CANNOT_DROP_PRIVILEGES = 125;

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

// A failing system call of the program, injected by a system-call filter
// that any process may install for itself and what it starts: its cuts
// (ftruncate), its writes or its closes.
struct CallFault {
  enum class Action { None, Fail, Kill };
  Action action = Action::None;  // Fail: the call fails with EIO; Kill: the program is killed there
  long call = SYS_ftruncate;
  // Only the calls with this argument: of a cut, this length; of a write or
  // a close, a descriptor from this one on (the test runner may hand the
  // program open descriptors of its own). Otherwise every call.
  std::optional<std::uint32_t> argument;
};

// How a standard stream of the program is connected.
enum class Stream {
  Capture,     // a pipe read back into the outcome (a file would be held to a file size limit)
  Path,        // the file named by the launch
  ClosedPipe,  // a pipe whose reading end is closed: every write is a broken pipe
};

struct Launch {
  Launch(std::string program_path, fs::path folder, bool as_nobody = false)
      : program(std::move(program_path)), dir(std::move(folder)), unprivileged(as_nobody) {}
  std::string program;
  fs::path dir;
  bool unprivileged;  // as nobody when the tests run as root
  Stream stdout_stream = Stream::Capture;
  Stream stderr_stream = Stream::Capture;
  std::string stdout_path;  // for Stream::Path
  std::string stderr_path;
  int dir_fd = -1;  // when set, the folder the program runs in, in place of dir
  std::optional<rlim_t> file_size_limit;      // no file grows beyond it
  std::optional<rlim_t> address_space_limit;  // bytes of address space
  CallFault call_fault;
};

// The filter program for a call fault: every other system call is let
// through.
std::vector<sock_filter> call_fault_filter(const CallFault& fault, std::uint32_t arch) {
  const std::uint32_t action =
      fault.action == CallFault::Action::Kill ? SECCOMP_RET_KILL_PROCESS : (SECCOMP_RET_ERRNO | EIO);
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(fault.call), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  if (fault.argument) {
    // The low half of the argument (little-endian).
    const bool cut = fault.call == SYS_ftruncate;
    const std::size_t index = cut ? 1 : 0;
    filter.push_back(
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * index)));
    filter.push_back(BPF_JUMP(BPF_JMP | (cut ? BPF_JEQ : BPF_JGE) | BPF_K, *fault.argument, 1, 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, action));
  return filter;
}

// The architecture a system-call filter checks for, where the tests know it.
std::optional<std::uint32_t> filter_arch() {
#if defined(__x86_64__)
  return AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  return AUDIT_ARCH_AARCH64;
#else
  return std::nullopt;
#endif
}

// Whether a program is linked dynamically (it names a program interpreter):
// its start-up then runs the dynamic loader, which ends the run when a close
// of its own fails, so a run with every close failing never reaches the
// program.
bool dynamically_linked(const char* program) {
  std::ifstream in(program, std::ios::binary);
  ElfW(Ehdr) header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return false;
    if (segment.p_type == PT_INTERP) return true;
  }
  return false;
}

// In the started child: connects a standard stream; capture is the writing
// end of the capture pipe.
bool connect_stream(int fd, Stream stream, const std::string& path, int capture) {
  int target = capture;
  if (stream == Stream::ClosedPipe) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    close(ends[0]);
    target = ends[1];
  } else if (stream == Stream::Path) {
    target = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (target < 0) return false;
  }
  return dup2(target, fd) == fd;
}

// Everything that comes out of a pipe until its writing ends are closed.
std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

// One started program; finish() waits for it with the time limit.
class Started {
 public:
  // The captured output of a program is a few lines: it fits in the pipes
  // until they are read after the program has ended.
  explicit Started(const Launch& launch) {
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "cannot make the capture pipes";
      return;
    }
    const bool drop = launch.unprivileged && geteuid() == 0;
    std::vector<sock_filter> filter;
    if (launch.call_fault.action != CallFault::Action::None && filter_arch())
      filter = call_fault_filter(launch.call_fault, *filter_arch());
    const sock_fprog filter_program{static_cast<unsigned short>(filter.size()), filter.data()};
    pid_ = fork();
    if (pid_ == 0) {
      int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (in_fd < 0 || dup2(in_fd, 0) != 0 || !connect_stream(1, launch.stdout_stream, launch.stdout_path, out_pipe[1]) ||
          !connect_stream(2, launch.stderr_stream, launch.stderr_path, err_pipe[1]))
        _exit(126);
      // Every signal at its default disposition and none blocked, whatever
      // the test runner left.
      signal(SIGPIPE, SIG_DFL);
      signal(SIGXFSZ, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      const auto set_limit = [](int resource, std::optional<rlim_t> bytes) {
        const rlimit limit{*bytes, *bytes};
        return !bytes || setrlimit(resource, &limit) == 0;
      };
      if (!set_limit(RLIMIT_FSIZE, launch.file_size_limit) || !set_limit(RLIMIT_AS, launch.address_space_limit))
        _exit(126);
      if (drop && (setgroups(0, nullptr) != 0 || setgid(NOGROUP) != 0 || setuid(NOBODY) != 0))
        _exit(CANNOT_DROP_PRIVILEGES);
      const int in_folder = launch.dir_fd >= 0 ? fchdir(launch.dir_fd) : chdir(launch.dir.c_str());
      if (in_folder != 0 || access(launch.program.c_str(), X_OK) != 0) _exit(CANNOT_REACH_PROGRAM);
      if (launch.call_fault.action != CallFault::Action::None &&
          (filter.empty() || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter_program) != 0))
        _exit(CANNOT_INJECT_FAULT);
      test_support::exec_program(launch.program);
      _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
  }
  ~Started() {
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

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
    outcome.out = drain(std::exchange(out_fd_, -1));
    outcome.err = drain(std::exchange(err_fd_, -1));
    return outcome;
  }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;  // reading ends of the capture pipes
};

Outcome run(const Launch& launch) { return Started(launch).finish(); }

// The fatal failure's one line on standard error.
std::string diagnostic_prefix(const std::string& program, int number) {
  return program + ": severe (" + std::to_string(number) + "): ";
}

void expect_fatal(const Outcome& o, const std::string& program, int number, const std::string& full_path,
                  int unit = 10) {
  EXPECT_FALSE(o.hung);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.exit_status, number) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind(diagnostic_prefix(program, number), 0), 0u) << o.err;
  const std::string tail = ", unit " + std::to_string(unit) + ", file " + full_path + "\n";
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

// ---------------------------------------------------------------------------
// A result file whose write, cut or close fails: a file size limit (SIGXFSZ
// at its default disposition), a cut or a write that fails or is where the
// run is killed, a close that reports a failed write. The file that fails is
// left untouched, holding only the start of its new records, or removed;
// never with old bytes behind new ones, and never there when this run
// created it and could not write it. The result files before it are
// complete, the later ones untouched.

enum class Left { Untouched, NewStart, Removed, Complete, Empty };

struct ResultFault {
  const char* what;
  bool truss;   // latticemass, else stepspan
  int failing;  // the result file the fault hits, in the order they are written
  std::optional<std::size_t> old_size;  // the failing file's old length; none: no old file
  std::optional<rlim_t> file_size_limit;
  CallFault fault;
  std::optional<int> cut_of;  // the fault hits only the cut of this result file to its new length
  int status;                 // the exit status, or
  int signal;                 // the signal that ends the run
  Left left;                  // what the failing file holds
  std::size_t new_start = 0;  // for Left::NewStart: how many of its new bytes
};

void check_result_fault(const ResultFault& c) {
  SCOPED_TRACE(c.what);
  ScratchDir dir;
  const char* program = c.truss ? LATTICEMASS_PROGRAM : STEPSPAN_PROGRAM;
  std::vector<std::string> names, references;
  if (c.truss) {
    dir.write("weight.inp", truss_example());
    for (int i = 0; i < 3; ++i) {
      names.push_back(TRUSS_RESULTS[i]);
      references.push_back(truss_reference().files[i]);
    }
  } else {
    dir.write("BeamIn.txt", beam_example());
    names.push_back("BeamOut.txt");
    references.push_back(beam_reference());
  }
  const std::string old_failing(c.old_size.value_or(0), '~');
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (static_cast<int>(i) != c.failing) dir.write(names[i], OLD);
    else if (c.old_size) dir.write(names[i], old_failing);
  }
  Launch launch{program, dir.path()};
  launch.file_size_limit = c.file_size_limit;
  launch.call_fault = c.fault;
  if (c.cut_of) launch.call_fault.argument = static_cast<std::uint32_t>(references[*c.cut_of].size());
  const Outcome o = run(launch);
  if (o.exit_status == CANNOT_INJECT_FAULT) GTEST_SKIP() << "no system-call filter for a failing call here";
  const std::string failing = names[c.failing];
  if (c.signal != 0) {
    EXPECT_EQ(o.signal, c.signal);
    EXPECT_EQ(o.out + o.err, "");
  } else if (c.status == 0) {
    EXPECT_EQ(o.exit_status, 0) << o.err;
    EXPECT_EQ(o.out + o.err, "");
  } else {
    expect_fatal(o, fs::path(program).filename().string(), c.status, dir.file(failing));
  }
  for (int i = 0; i < c.failing; ++i) EXPECT_EQ(dir.read(names[i]), references[i]) << names[i];
  const bool evaluated = c.signal == 0 && c.status == 0;
  for (std::size_t i = c.failing + 1; i < names.size(); ++i)
    EXPECT_EQ(dir.read(names[i]), evaluated ? references[i] : OLD) << names[i];
  switch (c.left) {
    case Left::Untouched:
      EXPECT_EQ(dir.exists(failing), c.old_size.has_value());
      if (c.old_size) {
        EXPECT_EQ(dir.read(failing), old_failing);
      }
      break;
    case Left::NewStart:
      ASSERT_TRUE(dir.exists(failing));
      EXPECT_EQ(dir.read(failing), references[c.failing].substr(0, c.new_start));
      break;
    case Left::Removed:
      EXPECT_FALSE(dir.exists(failing));
      break;
    case Left::Complete:
      EXPECT_EQ(dir.read(failing), references[c.failing]);
      break;
    case Left::Empty:
      ASSERT_TRUE(dir.exists(failing));
      EXPECT_EQ(dir.read(failing), "");
      break;
  }
}

// The result files of the example are 374 bytes (BeamOut.txt) and 2365,
// 934 and 1215 bytes (weight.out, trussplot.out, barradii.out).
TEST(FileSizeLimit, EndsTheRunWith38AndLeavesNoOldBytesBehindNewOnes) {
  const ResultFault cases[] = {
      {"old file longer than the new records", false, 0, 960, 100, {}, {}, 38, 0, Left::NewStart, 100},
      {"old file longer, limit at 200", false, 0, 5000, 200, {}, {}, 38, 0, Left::NewStart, 200},
      {"no old file: it cannot be given the new length", false, 0, {}, 100, {}, {}, 38, 0, Left::Removed},
      {"no old weight.out: it cannot be given the new length", true, 0, {}, 1000, {}, {}, 38, 0, Left::Removed},
      {"old file shorter than the limit", false, 0, 50, 100, {}, {}, 38, 0, Left::Untouched},
      {"no byte may be written", false, 0, 960, 0, {}, {}, 38, 0, Left::NewStart, 0},
      {"limit just below the new length", false, 0, 960, 373, {}, {}, 38, 0, Left::NewStart, 373},
      {"limit at the new length", false, 0, 960, 374, {}, {}, 0, 0, Left::Complete},
      {"weight.out, old file longer", true, 0, 5000, 1000, {}, {}, 38, 0, Left::NewStart, 1000},
      {"weight.out, old file shorter than the new records", true, 0, 960, 100, {}, {}, 38, 0, Left::Untouched},
      {"weight.out fits, trussplot.out and barradii.out too", true, 0, 960, 2365, {}, {}, 0, 0, Left::Complete},
  };
  for (const ResultFault& c : cases) check_result_fault(c);
}

TEST(FailingCall, LeavesTheFileUntouchedOrRemoved) {
  if (!filter_arch()) GTEST_SKIP() << "no system-call filter for this architecture in the tests";
  const CallFault fails{CallFault::Action::Fail, SYS_ftruncate, {}};
  const CallFault killed{CallFault::Action::Kill, SYS_ftruncate, {}};
  // Every close fails: the input's, which the run passes over (the next
  // file then gets the next descriptor), and the first result file's.
  const CallFault close_fails{CallFault::Action::Fail, SYS_close, {}};
  // The write of the result file: every write but to the standard streams.
  const CallFault write_fails{CallFault::Action::Fail, SYS_write, 3};
  const ResultFault cases[] = {
      {"the cut fails", false, 0, 960, {}, fails, {}, 38, 0, Left::Untouched},
      {"the cut of weight.out fails", true, 0, 960, {}, fails, {}, 38, 0, Left::Untouched},
      {"the cut of trussplot.out fails", true, 1, 960, {}, fails, 1, 38, 0, Left::Untouched},
      {"the cut of a file this run created fails", false, 0, {}, {}, fails, {}, 38, 0, Left::Removed},
      {"the cut of a trussplot.out this run created fails", true, 1, {}, {}, fails, 1, 38, 0, Left::Removed},
      {"killed at the cut", false, 0, 960, {}, killed, {}, 0, SIGSYS, Left::Untouched},
      {"killed at the cut of trussplot.out", true, 1, 960, {}, killed, 1, 0, SIGSYS, Left::Untouched},
      // Killed between the open that created the file and its cut.
      {"killed at the cut of a file this run created", false, 0, {}, {}, killed, {}, 0, SIGSYS, Left::Empty},
      // The write stops at the limit and the cut behind the new bytes fails:
      // the file cannot be made right and is removed.
      {"cut after a failed write fails", false, 0, 960, 100, {CallFault::Action::Fail, SYS_ftruncate, 100}, {}, 38, 0,
       Left::Removed},
      {"cut of weight.out after a failed write fails", true, 0, 5000, 1000,
       {CallFault::Action::Fail, SYS_ftruncate, 1000}, {}, 38, 0, Left::Removed},
      {"the write fails", false, 0, 960, {}, write_fails, {}, 38, 0, Left::NewStart, 0},
      {"the write of a file this run created fails", false, 0, {}, {}, write_fails, {}, 38, 0, Left::Removed},
      {"the write of a weight.out this run created fails", true, 0, {}, {}, write_fails, {}, 38, 0, Left::Removed},
      // A file system that writes behind reports the failed write at the
      // close: what reached the file is not known, and it is removed.
      {"the close fails", false, 0, 960, {}, close_fails, {}, 38, 0, Left::Removed},
      {"the close of a file this run created fails", false, 0, {}, {}, close_fails, {}, 38, 0, Left::Removed},
      {"the close of weight.out fails", true, 0, 5000, {}, close_fails, {}, 38, 0, Left::Removed},
  };
  for (const ResultFault& c : cases) {
    if (c.fault.call == SYS_close && dynamically_linked(c.truss ? LATTICEMASS_PROGRAM : STEPSPAN_PROGRAM)) continue;
    check_result_fault(c);
    if (::testing::Test::IsSkipped()) return;
  }
}

// ---------------------------------------------------------------------------
// A closed pipe (SIGPIPE at its default disposition). On the standard output
// the error line cannot be written: the write failure 38, told on standard
// error. On standard error the diagnostic line is lost, the exit status
// still tells.

TEST(ClosedPipe, OnEitherStandardStreamTheRunEndsWithAStatus) {
  struct Case {
    const char* what;
    bool truss;         // latticemass, else stepspan
    std::string input;  // empty: no input file
    Stream out, err;
    int status;
  };
  const std::string beam = beam_example();
  const std::string truss = truss_example();
  const Case cases[] = {
      {"stepspan's error line", false, "", Stream::ClosedPipe, Stream::Capture, 38},
      {"latticemass's error line", true, "", Stream::ClosedPipe, Stream::Capture, 38},
      {"stepspan's diagnostic line", false, "10\nHEIGHT1 60.0\n", Stream::Capture, Stream::ClosedPipe, 24},
      {"latticemass's diagnostic line", true, truss.substr(0, 300), Stream::Capture, Stream::ClosedPipe, 24},
      {"stepspan writes to neither", false, beam, Stream::ClosedPipe, Stream::ClosedPipe, 0},
      {"latticemass writes to neither", true, truss, Stream::ClosedPipe, Stream::ClosedPipe, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (!c.input.empty()) dir.write(c.truss ? "weight.inp" : "BeamIn.txt", c.input);
    dir.write("BeamOut.txt", OLD);
    dir.write("weight.out", OLD);
    const char* program = c.truss ? LATTICEMASS_PROGRAM : STEPSPAN_PROGRAM;
    Launch launch{program, dir.path()};
    launch.stdout_stream = c.out;
    launch.stderr_stream = c.err;
    const Outcome o = run(launch);
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exit_status, c.status) << o.err;
    const std::string name = fs::path(program).filename().string();
    if (c.out == Stream::ClosedPipe && c.status == 38) {
      expect_fatal(o, name, 38, "/dev/stdout", -1);
    } else if (c.err == Stream::Capture) {
      EXPECT_EQ(o.err, "");
    }
    if (c.status == 0) {
      EXPECT_EQ(dir.read("BeamOut.txt"), c.truss ? OLD : beam_reference());
      EXPECT_EQ(dir.read("weight.out"), c.truss ? truss_reference().files[0] : OLD);
    } else {
      EXPECT_EQ(dir.read("BeamOut.txt"), OLD);
      EXPECT_EQ(dir.read("weight.out"), OLD);
    }
  }
}

// ---------------------------------------------------------------------------
// Running out of memory: a record longer than the address space the run may
// use holds is the failure 41, the result files untouched as after any read
// failure. Without the limit the same input is the example's design.

// The example input with record `index` (0-based) stretched to `length`
// characters by blanks before its last word, which leaves its values as
// they were.
std::string with_long_record(const std::string& input, std::size_t index, std::size_t length) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = input.find('\n', start) + 1;
  const std::size_t end = input.find('\n', start);
  const std::string record = input.substr(start, end - start);
  const std::size_t last_word = record.rfind(' ') + 1;
  std::string stretched = record.substr(0, last_word);
  stretched.append(length - record.size(), ' ');
  stretched += record.substr(last_word);
  return input.substr(0, start) + stretched + input.substr(end);
}

TEST(AddressSpaceLimit, LongRecordIsTheFailure41) {
  if (test_support::SANITIZED) GTEST_SKIP() << "sanitized programs cannot run under an address-space limit";
  if (test_support::EMULATED) GTEST_SKIP() << "qemu's user-mode emulation keeps address-space limits off the program";
  constexpr std::size_t LONG = 40'000'000;
  constexpr rlim_t LIMIT = rlim_t(64) << 20;
  struct Case {
    bool truss;  // latticemass, else stepspan
    std::size_t record;
  };
  const Case cases[] = {
      {false, 4},  // HEIGHT4 45.0
      {true, 14},  // design node 1
  };
  for (const Case& c : cases) {
    const char* program = c.truss ? LATTICEMASS_PROGRAM : STEPSPAN_PROGRAM;
    const char* input_name = c.truss ? "weight.inp" : "BeamIn.txt";
    const std::string name = fs::path(program).filename().string();
    SCOPED_TRACE(name);
    ScratchDir dir;
    dir.write(input_name, with_long_record(c.truss ? truss_example() : beam_example(), c.record, LONG));
    for (const char* result : {"BeamOut.txt", "weight.out"}) dir.write(result, OLD);
    Launch limited{program, dir.path()};
    limited.address_space_limit = LIMIT;
    expect_fatal(run(limited), name, 41, dir.file(input_name));
    EXPECT_EQ(dir.read("BeamOut.txt"), OLD);
    EXPECT_EQ(dir.read("weight.out"), OLD);
    EXPECT_FALSE(dir.exists("trussplot.out"));

    const Outcome o = run({program, dir.path()});
    EXPECT_EQ(o.exit_status, 0) << o.err;
    if (c.truss) {
      EXPECT_EQ(dir.read("weight.out"), truss_reference().files[0]);
    } else {
      EXPECT_EQ(dir.read("BeamOut.txt"), beam_reference());
    }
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
    launch.stdout_stream = Stream::Path;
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
  launch.stderr_stream = Stream::Path;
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
// FIFOs in place of the input or a result file. With nobody at the other end
// the open fails at once, as for a device that is not there (42): the error
// line of an input that cannot be opened, the fatal line of a result file
// that cannot be. With a process at the other end they are read and written
// as files are.

// The writing end of a FIFO, held by the test from before the program
// starts: a reader opened without waiting lets the writer open, and is
// closed again once the first bytes are in the FIFO.
class FifoWriter {
 public:
  FifoWriter(const fs::path& path, const std::string& first_bytes) {
    EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    write(first_bytes);
    if (reader >= 0) close(reader);
  }
  ~FifoWriter() { finish(); }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  void write(const std::string& bytes) {
    if (fd_ >= 0) {
      EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
  }
  void finish() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
};

// The reading end of a FIFO, open (without waiting) from before the program
// starts, and everything a writer sends through it, read on a thread until
// the writer closes or the time limit passes.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    reader_ = std::thread([this] {
      const auto deadline = std::chrono::steady_clock::now() + TIME_LIMIT;
      bool heard = false;  // before a writer has come, a read gives 0 bytes too
      char buffer[4096];
      while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
          heard = true;
          text_.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 && heard) {
          break;
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    });
  }
  ~FifoReader() { take(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  const std::string& take() {
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(std::exchange(fd_, -1));
    return text_;
  }

 private:
  int fd_ = -1;
  std::string text_;
  std::thread reader_;
};

TEST(Fifos, InputWithNobodyWritingIsTheOpenFailure42) {
  {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("BeamIn.txt").c_str(), 0644), 0);
    dir.write("BeamOut.txt", OLD);
    Outcome o = run({STEPSPAN_PROGRAM, dir.path()});
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.out, beam_error_line(42));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(dir.read("BeamOut.txt"), OLD);
  }
  {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("weight.inp").c_str(), 0644), 0);
    dir.write("weight.out", OLD);
    Outcome o = run({LATTICEMASS_PROGRAM, dir.path()});
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.out, TRUSS_ERROR_LINE);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(dir.read("weight.out"), OLD);
    EXPECT_FALSE(dir.exists("trussplot.out"));
  }
}

TEST(Fifos, ResultWithNobodyReadingIsTheOpenFailure42) {
  {
    ScratchDir dir;
    dir.write("BeamIn.txt", beam_example());
    ASSERT_EQ(mkfifo(dir.file("BeamOut.txt").c_str(), 0644), 0);
    expect_fatal(run({STEPSPAN_PROGRAM, dir.path()}), "stepspan", 42, dir.file("BeamOut.txt"));
    EXPECT_TRUE(fs::is_fifo(dir.path() / "BeamOut.txt"));
  }
  const TrussReference& reference = truss_reference();
  for (int fifo = 0; fifo < 3; ++fifo) {
    SCOPED_TRACE(TRUSS_RESULTS[fifo]);
    ScratchDir dir;
    dir.write("weight.inp", truss_example());
    for (int i = 0; i < 3; ++i) {
      if (i == fifo) ASSERT_EQ(mkfifo(dir.file(TRUSS_RESULTS[i]).c_str(), 0644), 0);
      else dir.write(TRUSS_RESULTS[i], OLD);
    }
    expect_fatal(run({LATTICEMASS_PROGRAM, dir.path()}), "latticemass", 42, dir.file(TRUSS_RESULTS[fifo]));
    EXPECT_TRUE(fs::is_fifo(dir.path() / TRUSS_RESULTS[fifo]));
    for (int i = 0; i < fifo; ++i) EXPECT_EQ(dir.read(TRUSS_RESULTS[i]), reference.files[i]) << TRUSS_RESULTS[i];
    for (int i = fifo + 1; i < 3; ++i) EXPECT_EQ(dir.read(TRUSS_RESULTS[i]), OLD) << TRUSS_RESULTS[i];
  }
}

// Every file a FIFO, with the test at the other end: the input sent in two
// parts, the second after the program has started and read the first (so
// that its read waits), and each result read as the program writes it.
TEST(Fifos, WithAProcessAtTheOtherEndTheyAreFiles) {
  // The second part goes 100 ms after the start: under emulation on a busy
  // machine the program may not have opened the FIFO by then, and the test's
  // timing, not the program, would fail.
  if (test_support::EMULATED) GTEST_SKIP() << "the test's timing assumes a program that starts at native speed";
  // A program that stopped early closes the input while the test still
  // writes to it: a failed write, not the end of the test runner.
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  const struct {
    const char* program;
    const char* name;
    std::string input;
    std::vector<std::string> results;
    std::vector<std::string> expected;
  } cases[] = {
      {STEPSPAN_PROGRAM, "stepspan", beam_example(), {"BeamOut.txt"}, {beam_reference()}},
      {LATTICEMASS_PROGRAM, "latticemass", truss_example(), {TRUSS_RESULTS[0], TRUSS_RESULTS[1], TRUSS_RESULTS[2]},
       {truss_reference().files[0], truss_reference().files[1], truss_reference().files[2]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string input_name = c.results.size() == 1 ? "BeamIn.txt" : "weight.inp";
    const std::size_t half = c.input.size() / 2;
    FifoWriter input(dir.path() / input_name, c.input.substr(0, half));
    std::vector<std::unique_ptr<FifoReader>> results;
    for (const std::string& name : c.results) results.push_back(std::make_unique<FifoReader>(dir.path() / name));
    Started started({c.program, dir.path()});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    input.write(c.input.substr(half));
    input.finish();
    const Outcome o = started.finish();
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.exit_status, 0) << o.out << o.err;
    for (std::size_t i = 0; i < c.results.size(); ++i) EXPECT_EQ(results[i]->take(), c.expected[i]) << c.results[i];
  }
  sigaction(SIGPIPE, &previous, nullptr);
}

// ---------------------------------------------------------------------------
// A folder whose path is longer than PATH_MAX: the diagnostic line still
// names the file by its full path, found by walking up the folders; where a
// folder above may not be read, by its name as it was opened.

// A chain of folders below top, down to a full path longer than length,
// made, entered and removed through descriptors: a path that long cannot be
// named whole.
class DeepFolder {
 public:
  DeepFolder(const fs::path& top, std::size_t length) : path_(fs::canonical(top).string()) {
    fds_.push_back(open(path_.c_str(), O_DIRECTORY | O_CLOEXEC));
    while (path_.size() <= length && fds_.back() >= 0) {
      if (mkdirat(fds_.back(), NAME.c_str(), 0755) != 0) break;
      fds_.push_back(openat(fds_.back(), NAME.c_str(), O_DIRECTORY | O_CLOEXEC));
      path_ += "/" + NAME;
    }
    EXPECT_GT(path_.size(), length);
  }
  ~DeepFolder() {
    for (const std::string& name : files_) unlinkat(fds_.back(), name.c_str(), 0);
    for (std::size_t i = fds_.size() - 1; i > 0; --i) {
      close(fds_[i]);
      unlinkat(fds_[i - 1], NAME.c_str(), AT_REMOVEDIR);
    }
    close(fds_[0]);
  }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  void write(const std::string& name, const std::string& bytes) {
    const int fd = openat(fds_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    files_.push_back(name);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  // The deepest folder: its full path, and a descriptor to start a program in.
  const std::string& path() const { return path_; }
  int fd() const { return fds_.back(); }

 private:
  inline static const std::string NAME = std::string(200, 'd');
  std::string path_;
  std::vector<int> fds_;
  std::vector<std::string> files_;
};

TEST(LongFolderPath, DiagnosticLineNamesTheFullPath) {
  ScratchDir dir;
  DeepFolder deep(dir.path(), 5000);
  deep.write("BeamIn.txt", "10\nHEIGHT1 60.0\n");
  Launch launch{STEPSPAN_PROGRAM, dir.path()};
  launch.dir_fd = deep.fd();
  const Outcome o = run(launch);
  // A program that qemu starts from the emulated tests can be refused the
  // folder's path beyond PATH_MAX; it then names the file as opened, the
  // line the next test checks.
  if (test_support::EMULATED && o.err.find('/') == std::string::npos)
    GTEST_SKIP() << "the emulated program was not given the long folder path: " << o.err;
  expect_fatal(o, "stepspan", 24, deep.path() + "/BeamIn.txt");
}

TEST_F(Unprivileged, DiagnosticLineBelowAFolderThatMayNotBeReadNamesTheFileAsOpened) {
  ScratchDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  {
    DeepFolder deep(dir.path(), 5000);
    deep.write("BeamIn.txt", "10\nHEIGHT1 60.0\n");
    fs::permissions(dir.path(), fs::perms(0111));
    Launch launch{STEPSPAN_PROGRAM, dir.path(), true};
    launch.dir_fd = deep.fd();
    const Outcome o = run(launch);
    fs::permissions(dir.path(), fs::perms(0755));
    expect_fatal(o, "stepspan", 24, "BeamIn.txt");
    EXPECT_EQ(o.err.find("/"), std::string::npos) << o.err;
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
