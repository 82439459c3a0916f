// frontend/picture_path.cpp — a picture given by an absolute path, handed to the
// viewer by a path that it reads as the source.
#include "frontend/picture_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace ravo::frontend {

namespace {

bool endsInGif(const std::string& argument) {
  if (argument.size() < 4) return false;
  std::string tail = argument.substr(argument.size() - 4);
  for (char& c : tail) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return tail == ".gif";
}

// What stat() finds at path; false when nothing is there or it is a folder.
bool fileThere(const std::string& path, struct stat& info) {
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The current folder as the system knows it (no symbolic links); false when it
// cannot be read, for example after it was removed.
bool currentFolder(std::string& folder, std::string& error) {
  char* here = getcwd(nullptr, 0);
  if (here == nullptr) {
    error = std::string("cannot read the current folder (") + std::strerror(errno) +
            ") to reach the picture by its absolute path; run ravo from a folder that exists";
    return false;
  }
  folder = here;
  std::free(here);
  return true;
}

}  // namespace

bool isAbsolutePicture(const std::string& argument) {
  if (argument.empty() || argument[0] != '/') return false;
  if (endsInGif(argument)) return true;
  struct stat info {};
  if (fileThere(argument, info)) return true;
  // The viewer adds .gif to a name without an extension.
  return platform::splitPath(argument).ext.empty() && fileThere(argument + ".gif", info);
}

std::string relativePath(const std::string& absolute, const std::string& here) {
  std::vector<std::string> target = components(absolute);
  const std::vector<std::string> from = components(here);
  const std::string last = target.empty() ? std::string() : target.back();
  if (!target.empty()) target.pop_back();
  // The folders that here and the target's folder share from the root. here has
  // no symbolic links, so going up from it reaches the folder that the same names
  // reach from the root.
  size_t shared = 0;
  while (shared < target.size() && shared < from.size() && target[shared] == from[shared]) {
    ++shared;
  }
  std::string path;
  for (size_t i = shared; i < from.size(); ++i) path += "../";
  if (path.empty()) path = "./";
  for (size_t i = shared; i < target.size(); ++i) path += target[i] + "/";
  return path + last;
}

PictureLink::~PictureLink() {
  if (!path_.empty()) unlink(path_.c_str());
  if (!folder_.empty()) rmdir(folder_.c_str());
}

bool PictureLink::make(const std::string& target, const std::string& name, std::string& error) {
  const char* temporary = std::getenv("TMPDIR");
  std::string folder = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
  folder += "/ravo-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    error = std::string("cannot make a temporary folder for reading the picture (") +
            std::strerror(errno) + "); set TMPDIR to a folder you can write";
    return false;
  }
  folder_ = folder;
  const std::string path = folder + "/" + name + ".gif";
  if (symlink(target.c_str(), path.c_str()) != 0) {
    error =
        std::string("cannot make a link for reading the picture (") + std::strerror(errno) + ")";
    return false;
  }
  path_ = path;
  return true;
}

bool resolveAbsolutePicture(std::vector<std::string>& viewerArguments, PictureLink& link,
                            std::string& error) {
  // The viewer's parser: '-' and '/' options, then the source.
  for (size_t i = 1; i < viewerArguments.size(); ++i) {
    std::string& argument = viewerArguments[i];
    if (!argument.empty() && argument[0] == '-') continue;
    if (argument.empty() || argument[0] != '/') return true;
    if (!isAbsolutePicture(argument)) continue;

    std::string here;
    if (!currentFolder(here, error)) return false;
    std::string target = argument;
    struct stat info {};
    const platform::PathParts parts = platform::splitPath(argument);
    if (parts.ext.empty() && fileThere(argument, info) && !S_ISREG(info.st_mode)) {
      // A pipe or device without an extension: the viewer reads it through a link
      // that has one.
      if (!link.make(argument, parts.name, error)) return false;
      target = link.path();
    }
    argument = relativePath(target, here);
    return true;
  }
  return true;
}

}  // namespace ravo::frontend
