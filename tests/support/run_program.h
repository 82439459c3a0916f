// support/run_program.h — runs a program of the build in a scratch folder.
#pragma once

#include <cstdint>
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

 private:
  std::string path_;
};

struct ProgramResult {
  std::string out;    // everything written to standard output
  std::string err;    // everything written to standard error
  int exitCode = -1;  // the exit code; -1 when the program did not exit normally
  bool timedOut = false;
};

// Runs program with args (argv[0] is program itself) in the folder workDir, with
// standard input from /dev/null; kills it after timeoutSeconds.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, int timeoutSeconds = 60);

// What a run may have beyond that: a limit on the size of the files it writes
// (RLIMIT_FSIZE, as ulimit -f sets it: a write beyond it raises SIGXFSZ),
// standard output to a file of its own instead of the capture, another user.
struct RunSetup {
  long long fileSizeLimit = -1;  // bytes; -1 for none
  std::string standardOutput;    // a path (not read back into out); empty for the capture
  int userId = -1;               // the user and group to run as (needs root); -1 for ours
  int timeoutSeconds = 60;
};
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const RunSetup& setup);

// The ravo binary of this build, with "--display=none" in front of args.
ProgramResult runRavo(const std::vector<std::string>& args, const std::string& workDir);

}  // namespace ravo::test
