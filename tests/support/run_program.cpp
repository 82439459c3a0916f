// support/run_program.cpp — the tests' child-process runner and scratch folders.
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

// Runs a program as a child process, collects its outputs and its exit code or signal under one
// deadline, and provides scratch folders. The argument and environment strings are built before
// the fork, so the child only sets up descriptors, limits and user before execve. The parent
// drains both pipes until they close or time runs out, then reaps the child, killing it first
// after a timeout. runRavo and the shorter runProgram overload both end in the overload that takes
// a RunSetup.
extern char** environ;

namespace ravo::test {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, 0 once it has passed.
int millisecondsLeft(Clock::time_point deadline) {
  // The cast drops fractions, so less than one millisecond left already counts as passed.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// This process's environment with the changes applied, as "NAME=value" strings.
std::vector<std::string> childEnvironment(const std::vector<EnvironmentChange>& changes) {
  std::vector<std::string> entries;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) entries.emplace_back(*e);
  for (const EnvironmentChange& change : changes) {
    const std::string prefix = change.name + "=";
    // The prefix includes the equals sign, so a change to PATH leaves PATHS alone. Old entries go
    // before the new one is added; a change without a value therefore just unsets the name, and
    // the last of several changes to one name wins.
    std::erase_if(entries, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    if (change.value) entries.push_back(prefix + *change.value);
  }
  return entries;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until execve.
// The closing null marks the end of the list for it.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravo-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  if (keepWhenTestFails_ && ::testing::Test::HasFailure()) {
    std::cerr << "folder kept: " << path_ << "\n";
    return;
  }
  // With an error_code, a failed removal is ignored rather than thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::string& name) const {
  return path_ + "/" + name;
}

void TempFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::filesystem::path target = file(name);
  // The name may contain folders: "a/b.gif" creates a first.
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

void TempFolder::write(const std::string& name, const std::string& text) const {
  write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

void TempFolder::makeDir(const std::string& name) const {
  std::filesystem::create_directories(file(name));
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, int timeoutSeconds,
                         const std::vector<EnvironmentChange>& environment) {
  RunSetup setup;
  setup.timeoutSeconds = timeoutSeconds;
  setup.environment = environment;
  return runProgram(program, args, workDir, setup);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const RunSetup& setup) {
  const int timeoutSeconds = setup.timeoutSeconds;
  const std::vector<EnvironmentChange>& environment = setup.environment;
  ProgramResult result;
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv = pointersTo(argvText);
  std::vector<std::string> envText = childEnvironment(environment);
  std::vector<char*> envp = pointersTo(envText);

  // The read ends are close-on-exec, so the program holds only its own ends.
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = fork();
  if (child < 0) {
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    // A setup step that fails ends the child with 127, which the caller sees as its exit code.
    // _exit leaves out the exit handlers and the buffered output copied from the parent.
    if (in < 0 || chdir(workDir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    if (setup.standardOutput.empty()) {
      // The copy made by dup2 is not close-on-exec, so descriptor 1 survives execve while the
      // pipe's own descriptors close.
      dup2(out[1], 1);
    } else {
      // The pipe's end closes at exec, so the parent sees no standard output.
      const int file = open(setup.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // A relative path counts from workDir, since chdir came first, and the file is opened before
      // the change of user.
      if (file < 0) _exit(127);
      dup2(file, 1);
    }
    dup2(err[1], 2);
    if (setup.fileSizeLimit >= 0) {
      // Soft and hard limit are equal. A write past the limit raises SIGXFSZ, which by default
      // ends the program and shows up as its signal.
      const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                         static_cast<rlim_t>(setup.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (setup.userId >= 0) {
      const auto id = static_cast<uid_t>(setup.userId);
      // Groups go first: after setuid to an ordinary user the process may no longer change them.
      // The group id takes the same number as the user id.
      if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(id)) != 0 || setuid(id) != 0) {
        _exit(127);
      }
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held these write ends, its reads would never meet the end of the output.
  close(out[1]);
  close(err[1]);

  // Both outputs are read as they come, so a program that writes much never blocks.
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* text[2] = {&result.out, &result.err};
  int openPipes = 2;
  char buffer[4096];
  while (openPipes > 0) {
    const int left = millisecondsLeft(deadline);
    const int ready = left == 0 ? 0 : poll(fds, 2, left);
    if (ready == 0) {
      result.timedOut = true;
      break;
    }
    if (ready < 0) {
      // An interrupted poll is repeated with the time left worked out anew, so signals do not
      // extend the deadline.
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        text[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }

  // Outputs closed: the program has ended, or ends soon; the deadline still holds.
  int status = 0;
  bool reaped = false;
  while (!result.timedOut && !reaped) {
    // A program can close its outputs and keep running, so the wait must not block; it is repeated
    // about every 5 ms until the deadline.
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      reaped = true;
    } else if (done < 0 && errno != EINTR) {
      return result;  // no child to wait for: nothing is known of its end
    } else if (millisecondsLeft(deadline) == 0) {
      result.timedOut = true;
    } else {
      poll(nullptr, 0, 5);
    }
  }
  if (result.timedOut) {
    kill(child, SIGKILL);
    // This wait may block, because SIGKILL cannot be caught or ignored; it also reaps the child,
    // so no zombie stays behind.
    reaped = waitpid(child, &status, 0) == child;
  }
  if (!reaped) return result;
  // A run that timed out reports no exit code, even when the program ended just before the kill.
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ProgramResult runRavo(const std::vector<std::string>& args, const std::string& workDir) {
  std::vector<std::string> all = {"--display=none"};
  all.insert(all.end(), args.begin(), args.end());
  return runProgram(RAVO_BINARY, all, workDir);
}

// Cuts a first line that starts with the version to the bare version and empties the second line,
// keeping the rest: "RAVO v2.01 x", "abc", "rest" becomes "RAVO v2.01", "", "rest". Text after the
// first line break is dropped when no second break follows.
std::string normaliseBanner(const std::string& text) {
  const size_t first = text.find('\n');
  if (first == std::string::npos) return text.rfind("RAVO v2.01", 0) == 0 ? "RAVO v2.01" : text;
  const size_t second = text.find('\n', first + 1);
  std::string line1 = text.substr(0, first);
  if (line1.rfind("RAVO v2.01", 0) == 0) line1 = "RAVO v2.01";
  if (second == std::string::npos) return line1 + "\n";
  return line1 + "\n" + "\n" + text.substr(second + 1);
}

}  // namespace ravo::test
