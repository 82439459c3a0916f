// support/run_program.cpp — subprocess runner and scratch folders for the tests.
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ravo::test {
namespace {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::string& name) const {
  return path_ + "/" + name;
}

void TempFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::filesystem::path target = file(name);
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void TempFolder::write(const std::string& name, const std::string& text) const {
  write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

void TempFolder::makeDir(const std::string& name) const {
  std::filesystem::create_directories(file(name));
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, int timeoutSeconds) {
  RunSetup setup;
  setup.timeoutSeconds = timeoutSeconds;
  return runProgram(program, args, workDir, setup);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const RunSetup& setup) {
  const int timeoutSeconds = setup.timeoutSeconds;
  ProgramResult result;
  // The output is caught in files of a folder of the runner's own, so that the
  // program's working folder holds only what the test put there.
  TempFolder capture;
  const std::string outPath =
      setup.standardOutput.empty() ? capture.file("stdout") : setup.standardOutput;
  const std::string errPath = capture.file("stderr");

  std::vector<std::string> argvText;
  argvText.push_back(program);
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (setup.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                         static_cast<rlim_t>(setup.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (setup.userId >= 0) {
      const gid_t group = static_cast<gid_t>(setup.userId);
      if (setgroups(0, nullptr) != 0 || setgid(group) != 0 ||
          setuid(static_cast<uid_t>(setup.userId)) != 0) {
        _exit(127);
      }
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (setup.standardOutput.empty()) result.out = readWhole(outPath);
  result.err = readWhole(errPath);
  return result;
}

ProgramResult runRavo(const std::vector<std::string>& args, const std::string& workDir) {
  std::vector<std::string> all = {"--display=none"};
  all.insert(all.end(), args.begin(), args.end());
  return runProgram(RAVO_BINARY, all, workDir);
}

}  // namespace ravo::test
