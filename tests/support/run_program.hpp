#pragma once
// Runs a built program in a folder, the way a driver does: no arguments, no
// standard input, standard output and error captured. In a cross build the
// program is a foreign binary and starts through the build's emulator
// (PROGRAM_EMULATOR, its command words, set by the build).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

#ifdef PROGRAM_EMULATOR
inline constexpr bool EMULATED = true;
#else
#define PROGRAM_EMULATOR {}
inline constexpr bool EMULATED = false;
#endif

// The emulator's command words, set up before any test forks.
inline const std::vector<std::string> EMULATOR = PROGRAM_EMULATOR;

// Replaces the calling (forked) process with program, started with no
// arguments; returns only when that fails. Allocates nothing, as a child of
// a fork should not.
inline void exec_program(const std::string& program) {
  char* argv[16];
  std::size_t n = 0;
  for (const std::string& word : EMULATOR) {
    if (n + 2 >= std::size(argv)) return;
    argv[n++] = const_cast<char*>(word.c_str());
  }
  argv[n++] = const_cast<char*>(program.c_str());
  argv[n] = nullptr;
  execv(argv[0], argv);
}

struct ProgramRun {
  int exit_status = -1;  // -1 when it did not end normally (a crash)
  std::string out;
  std::string err;
};

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program of the project as a test starts it: its path, its name in
// messages, the input file it reads and the result files it writes, in the
// order it writes them.
struct Program {
  const char* path;
  const char* name;
  const char* input_name;
  std::vector<const char*> result_names;
};

#if defined(STEPSPAN_PROGRAM) && defined(LATTICEMASS_PROGRAM)
inline const Program STEPSPAN{STEPSPAN_PROGRAM, "stepspan", "BeamIn.txt", {"BeamOut.txt"}};
inline const Program LATTICEMASS{LATTICEMASS_PROGRAM, "latticemass", "weight.inp",
                                 {"weight.out", "trussplot.out", "barradii.out"}};
#endif

// A program started in dir and not yet waited for. The captured streams go
// through files beside dir.
struct StartedProgram {
  pid_t pid = -1;
  std::filesystem::path out_path, err_path;
};

// Starts program in dir; pid is -1 when it cannot be started. With a gate
// (the two ends of a pipe) the program begins only when every writing end
// is closed: the caller closes its own to let go every program held at it.
inline StartedProgram start_program(const std::string& program, const std::filesystem::path& dir,
                                    const int (*gate)[2] = nullptr) {
  StartedProgram started{-1, dir.string() + ".stdout", dir.string() + ".stderr"};
  started.pid = fork();
  if (started.pid == 0) {
    if (gate != nullptr) {
      close((*gate)[1]);
      char none;
      while (read((*gate)[0], &none, 1) < 0) {
      }
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(started.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(started.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    exec_program(program);
    _exit(127);
  }
  return started;
}

// The run of a started program that has ended with `wait_status` (from
// waitpid): its streams read and their files removed.
inline ProgramRun ended(const StartedProgram& started, int wait_status) {
  ProgramRun run;
  if (WIFEXITED(wait_status)) run.exit_status = WEXITSTATUS(wait_status);
  run.out = slurp(started.out_path);
  run.err = slurp(started.err_path);
  std::error_code ignored;
  std::filesystem::remove(started.out_path, ignored);
  std::filesystem::remove(started.err_path, ignored);
  return run;
}

inline ProgramRun wait_for(const StartedProgram& started) {
  int status = 0;
  const bool waited = started.pid > 0 && waitpid(started.pid, &status, 0) == started.pid;
  ProgramRun run = ended(started, status);
  if (!waited) run.exit_status = -1;
  return run;
}

// Runs program in dir to its end.
inline ProgramRun run_program(const std::string& program, const std::filesystem::path& dir) {
  return wait_for(start_program(program, dir));
}

// The records of a file's text, each without its CR LF.
inline std::vector<std::string> crlf_records(const std::string& bytes) {
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      records.push_back(bytes.substr(start) + "<no CR LF>");
      break;
    }
    records.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return records;
}

}  // namespace test_support
