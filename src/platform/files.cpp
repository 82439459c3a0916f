// platform/files.cpp — opening files and the host's file-name rules (Unix).
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace ravo::platform {
namespace {

// The refusal that ended the latest attempt to open a file: the path and errno,
// errno 0 when the latest attempt succeeded.
std::string refusedPath;
int refusedError = 0;

// A missing file does not hide an earlier refusal with a reason of its own (a
// palette file that cannot be read, then not found beside the program).
void noteRefusal(const char* path, int error) {
  if (error == ENOENT && refusedError != 0 && refusedError != ENOENT) return;
  refusedPath = path;
  refusedError = error;
}

// The file that exists only in memory (setMemoryFile).
std::string memoryFileName;
std::vector<uint8_t> memoryFileBytes;

}  // namespace

void setMemoryFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  memoryFileName = name;
  memoryFileBytes = name.empty() ? std::vector<uint8_t>{} : bytes;
}

namespace {

// The descriptor of path opened read-only as openReadOnly describes it, with what
// fstat says of it in info, or -1 with the refusal noted. A memory file is not
// looked at here.
int openDescriptor(const char* path, struct stat& info) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if none
  // comes. Reads are blocking again once it is open: a FIFO or a pipe with a
  // writer is read as a stream, one without reads as an empty file.
  const int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    noteRefusal(path, errno);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  // A directory opens on Unix and fails only at the first read; the viewer
  // treats it as a file that cannot be opened.
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || fstat(fd, &info) != 0 ||
      S_ISDIR(info.st_mode)) {
    noteRefusal(path, S_ISDIR(info.st_mode) ? EISDIR : errno);
    close(fd);
    return -1;
  }
  return fd;
}

bool isMemoryFile(const char* path) {
  return !memoryFileName.empty() && path != nullptr && memoryFileName == path;
}

void noteOpened() {
  refusedPath.clear();
  refusedError = 0;
}

}  // namespace

std::FILE* openReadOnly(const char* path) {
  if (isMemoryFile(path)) {
    // Read only, so the bytes are never written through the stream. An empty
    // file is a stream over no bytes (fmemopen wants a buffer even for those).
    static char noBytes[1];
    noteOpened();
    return memoryFileBytes.empty() ? fmemopen(noBytes, 0, "rb")
                                   : fmemopen(memoryFileBytes.data(), memoryFileBytes.size(), "rb");
  }
  struct stat info {};
  const int fd = openDescriptor(path, info);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    noteRefusal(path, errno);
    close(fd);
    return nullptr;
  }
  noteOpened();
  return file;
}

bool readWholeFile(const char* path, uint8_t* into, size_t capacity, size_t* count) {
  *count = 0;
  if (isMemoryFile(path)) {
    *count = std::min(memoryFileBytes.size(), capacity);
    if (*count > 0) std::memcpy(into, memoryFileBytes.data(), *count);
    noteOpened();
    return true;
  }
  struct stat info {};
  const int fd = openDescriptor(path, info);
  if (fd < 0) return false;
  noteOpened();
  // A regular file that fits is read with one read of its size, with no second
  // read to find its end; anything else until its end or capacity.
  size_t wanted = capacity;
  if (S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<uint64_t>(info.st_size) <= capacity) {
    wanted = static_cast<size_t>(info.st_size);
  }
  while (*count < wanted) {
    const ssize_t got = read(fd, into + *count, wanted - *count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the end, or an error: what arrived is what the file gave
    *count += static_cast<size_t>(got);
  }
  close(fd);
  return true;
}

int lastOpenRefusal(std::string& path) {
  path = refusedPath;
  return refusedError;
}

void forgetOpenRefusal() {
  refusedPath.clear();
  refusedError = 0;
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

std::string lexicallyNormal(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path.front() == '/';
  std::vector<std::string> kept;  // the names left, ".." only where nothing is left to take away
  bool endsInFolder = false;      // a separator, "." or ".." ends the path
  size_t at = 0;
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string name = path.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") {
      // Only a name after a separator makes the path end in a folder
      // ("a/" and "a/." do, "a" and "" do not).
      if (!kept.empty() || !name.empty() || end < path.size()) endsInFolder = true;
      continue;
    }
    if (name == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        endsInFolder = true;
      } else if (!absolute) {
        kept.push_back(name);
        endsInFolder = false;
      } else {
        endsInFolder = true;  // ".." of the root is the root
      }
      continue;
    }
    kept.push_back(name);
    endsInFolder = false;
  }
  std::string normal = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) normal += '/';
    normal += kept[i];
  }
  if (kept.empty()) return absolute ? normal : ".";
  // A last ".." keeps no separator after it ("../a/.." is "..").
  if (endsInFolder && kept.back() != "..") normal += '/';
  return normal;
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
  std::string folder = lexicallyNormal(program.drive + program.dir + relative);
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
  // The executable stays the same for the life of the process: looked up once.
  static const std::string resolvedPath = [] {
    char resolved[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    return length > 0 ? std::string(resolved, static_cast<size_t>(length)) : std::string();
  }();
  if (!resolvedPath.empty()) return resolvedPath;
  return argv0 != nullptr ? argv0 : "";
}

}  // namespace ravo::platform
