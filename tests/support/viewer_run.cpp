// support/viewer_run.cpp — child process, PNG reading and screen comparison.
#include "support/viewer_run.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace ravo::test {

// Forks the program, collects both outputs through pipes until both have ended or the time is up,
// then reaps the child. The two pipes are polled together because a child blocked on one full pipe
// would otherwise stall while the parent waited on the other. When a pipe cannot be made, the
// result keeps its defaults, with exitCode -1.
RavoRun runRavo(const std::string& program, const std::vector<std::string>& args,
                const std::string& dir, int timeoutSeconds) {
  RavoRun run;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    // Exit code 126 means the folder could not be entered, 127 that the program could not be
    // started. _exit skips the exit handlers and stdio buffers copied from the test process.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // No PATH search takes place, and a relative program path is resolved after the chdir, so
    // against dir.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent must drop its write ends, or read would not report the end of the output once the
  // child is gone.
  close(out[1]);
  close(err[1]);
  // One deadline for the whole run: the time left is worked out anew on each pass, so steady
  // output does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up also leads to read, which first delivers what is left in the pipe and then
      // returns 0.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream can keep its place in the array.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? run.standardOutput : run.standardError).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  // After a timeout one or both pipes may still be open here.
  for (pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by the SIGKILL above keeps exitCode -1 and reports that signal.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// "RAVO v2.01 x\nfree\nrest" becomes "RAVO v2.01\n\nrest". A first line without that prefix is
// kept whole, so that a wrong banner still shows in the comparison.
std::string normaliseBanner(const std::string& text) {
  const size_t first = text.find('\n');
  if (first == std::string::npos) return text.rfind("RAVO v2.01", 0) == 0 ? "RAVO v2.01" : text;
  const size_t second = text.find('\n', first + 1);
  std::string line1 = text.substr(0, first);
  if (line1.rfind("RAVO v2.01", 0) == 0) line1 = "RAVO v2.01";
  if (second == std::string::npos) return line1 + "\n";
  return line1 + "\n" + "\n" + text.substr(second + 1);
}

ScreenPng readScreenPng(const std::string& path) {
  ScreenPng png;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    png.error = "cannot open " + path;
    return png;
  }
  png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(read);
  // libpng reports an error by jumping back to this point, so it has to be set before the first
  // call that reads the file.
  if (setjmp(png_jmpbuf(read))) {
    png_destroy_read_struct(&read, &info, nullptr);
    std::fclose(f);
    png.ok = false;
    png.error = "libpng could not read " + path;
    return png;
  }
  png_init_io(read, f);
  png_read_info(read, info);
  png.width = png_get_image_width(read, info);
  png.height = png_get_image_height(read, info);
  const int colourType = png_get_color_type(read, info);
  const int depth = png_get_bit_depth(read, info);
  // Checked before the pixel buffer is sized, because one byte per pixel holds only for this
  // format.
  if (colourType != PNG_COLOR_TYPE_PALETTE || depth != 8) {
    png_destroy_read_struct(&read, &info, nullptr);
    std::fclose(f);
    png.error = "not an 8-bit indexed PNG: " + path;
    return png;
  }
  png_colorp plte = nullptr;
  int entries = 0;
  png_get_PLTE(read, info, &plte, &entries);
  for (int i = 0; i < entries; ++i) {
    png.palette.push_back(plte[i].red);
    png.palette.push_back(plte[i].green);
    png.palette.push_back(plte[i].blue);
  }
  // Widened first, so that the product is not computed in 32 bits.
  png.indices.resize(size_t{png.width} * png.height);
  std::vector<png_bytep> rows(png.height);
  // The rows point into indices, which libpng then fills directly; indices must not be resized
  // before the read is done.
  for (uint32_t y = 0; y < png.height; ++y) rows[y] = png.indices.data() + size_t{y} * png.width;
  png_read_image(read, rows.data());
  png_destroy_read_struct(&read, &info, nullptr);
  std::fclose(f);
  png.ok = true;
  return png;
}

// The order of the checks matters: equal sizes let one i index both pixel arrays, and equal
// palettes make equal indices mean equal colours.
std::string compareScreens(const ScreenPng& expected, const ScreenPng& actual) {
  std::ostringstream why;
  if (!expected.ok) return "expected screen unreadable: " + expected.error;
  if (!actual.ok) return "screen unreadable: " + actual.error;
  if (expected.width != actual.width || expected.height != actual.height) {
    why << "size " << actual.width << " x " << actual.height << ", expected " << expected.width
        << " x " << expected.height;
    return why.str();
  }
  if (expected.palette != actual.palette) {
    why << "PLTE differs:";
    // Runs to the end of the longer palette; an entry that one side lacks is shown as "none".
    for (size_t i = 0; i < std::max(expected.palette.size(), actual.palette.size()); i += 3) {
      auto entry = [i](const std::vector<uint8_t>& p) {
        std::ostringstream s;
        if (i + 2 < p.size())
          s << int(p[i]) << "," << int(p[i + 1]) << "," << int(p[i + 2]);
        else
          s << "none";
        return s.str();
      };
      if (entry(expected.palette) != entry(actual.palette)) {
        why << " [" << i / 3 << "] " << entry(actual.palette) << " expected "
            << entry(expected.palette);
      }
    }
    return why.str();
  }
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < expected.indices.size(); ++i) {
    // The count goes up only for a differing pixel, and first is set while the count is still 0.
    if (expected.indices[i] != actual.indices[i] && differing++ == 0) first = i;
  }
  if (differing == 0) return "";
  // Row-major position: at width 640, index 1290 is x 10, y 2.
  why << differing << " pixels differ; first at x " << first % expected.width << ", y "
      << first / expected.width << ": index " << int(actual.indices[first]) << ", expected "
      << int(expected.indices[first]);
  return why.str();
}

// mkdtemp replaces the six X in place, so it needs a writable string. Returns "" on failure;
// removing the folder is left to the caller.
std::string makeScratchFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

}  // namespace ravo::test
