// support/run_program.h — runs a program of the build in a scratch folder, for
// every test that starts a child process (unit, end-to-end and corpus tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ravo::test {

// A fresh empty folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  // Writes bytes to path() + "/" + name (creating folders on the way).
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void write(const std::string& name, const std::string& text) const;
  void makeDir(const std::string& name) const;
  // Leaves the folder in place (and names it on standard error) when the object goes while
  // the running test has failed, so that a failed case can be looked at.
  void keepWhenTestFails() { keepWhenTestFails_ = true; }

 private:
  std::string path_;
  bool keepWhenTestFails_ = false;
};

struct ProgramResult {
  std::string out;    // everything written to standard output
  std::string err;    // everything written to standard error
  int exitCode = -1;  // the exit code; -1 when the program did not exit normally
  int signal = 0;     // the signal that ended it, if any
  bool timedOut = false;
};

// One change to the child's environment: a value sets the variable, none removes it.
struct EnvironmentChange {
  std::string name;
  std::optional<std::string> value;
};

// Runs program with args (argv[0] is program itself) in the folder workDir, with
// standard input from /dev/null and the environment changed as listed; kills it
// after timeoutSeconds. The outputs go through pipes, so workDir holds only what
// the test and the program put there.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, int timeoutSeconds = 60,
                         const std::vector<EnvironmentChange>& environment = {});

// A run with more set up: besides the time limit and the environment, a limit on
// the size of the files it writes (RLIMIT_FSIZE, as ulimit -f sets it: a write
// beyond it raises SIGXFSZ), standard output to a file of its own instead of the
// pipe, another user.
struct RunSetup {
  int timeoutSeconds = 60;
  std::vector<EnvironmentChange> environment;
  long long fileSizeLimit = -1;  // bytes; -1 for none
  std::string standardOutput;    // a path (out then stays empty); empty for the pipe
  int userId = -1;               // the user and group to run as (needs root); -1 for ours
};
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const RunSetup& setup);

// The ravo binary of this build, with "--display=none" in front of args.
ProgramResult runRavo(const std::vector<std::string>& args, const std::string& workDir);

// The viewer's standard output with the banner's free parts cut away: line 1
// becomes "RAVO v2.01" and line 2 is emptied; the rest stays byte for byte.
std::string normaliseBanner(const std::string& text);

}  // namespace ravo::test
