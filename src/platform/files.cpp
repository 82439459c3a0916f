// platform/files.cpp — opening files and the host's file-name rules (Unix).
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace ravo::platform {

std::FILE* openReadOnly(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  // fopen accepts a directory on Unix and fails only at the first read; the
  // viewer treats it as a file that cannot be opened.
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

PathParts splitPath(const std::string& path) {
  PathParts parts;
  // Unix has no drive: everything up to the last '/' is the directory.
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  parts.dir = path.substr(0, nameStart);
  const std::string last = path.substr(nameStart);
  const size_t dot = last.rfind('.');
  if (dot == std::string::npos) {
    parts.name = last;
  } else {
    parts.name = last.substr(0, dot);
    parts.ext = last.substr(dot);
  }
  return parts;
}

std::string joinPath(const PathParts& parts) {
  std::string path = parts.drive + parts.dir;
  if (!path.empty() && path.back() != '/' && !(parts.name.empty() && parts.ext.empty())) {
    path += '/';
  }
  return path + parts.name + parts.ext;
}

namespace {

// The relative paths from the installed binary's folder; the build sets them
// from its install folders.
#ifndef RAVO_DATA_FROM_BINDIR
#define RAVO_DATA_FROM_BINDIR "../share/ravo"
#endif
#ifndef RAVO_MODULES_FROM_BINDIR
#define RAVO_MODULES_FROM_BINDIR "../lib/ravo"
#endif

std::string besideProgram(const std::string& programPath, const char* relative) {
  const PathParts program = splitPath(programPath);
  // Without a folder of its own the program has no install tree to look in.
  if (program.drive.empty() && program.dir.empty()) return std::string();
  // The program's path is real (no symbolic links), so ".." may be taken away by
  // the letters alone.
  std::string folder =
      std::filesystem::path(program.drive + program.dir + relative).lexically_normal().string();
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string installedDataFolder(const std::string& programPath) {
  return besideProgram(programPath, RAVO_DATA_FROM_BINDIR);
}

std::string installedModuleFolder(const std::string& programPath) {
  return besideProgram(programPath, RAVO_MODULES_FROM_BINDIR);
}

std::string programPath(const char* argv0) {
  char resolved[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  if (length > 0) return std::string(resolved, static_cast<size_t>(length));
  return argv0 != nullptr ? argv0 : "";
}

}  // namespace ravo::platform
