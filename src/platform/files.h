// platform/files.h — opening files and the host's file-name rules.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ravo::platform {

// Opens path read-only in byte mode ("rb"). A path that names a directory, or
// anything else that is not a readable file, gives nullptr. Opening never waits:
// a FIFO without a writer opens and reads as an empty file; a FIFO or pipe with
// one is read as a stream.
std::FILE* openReadOnly(const char* path);

// A file that exists only in memory: while it is set, openReadOnly(name) reads a
// copy of these bytes instead of any file of that name. For palette files made
// at run time, so that nothing is written to disk. An empty name removes it.
void setMemoryFile(const std::string& name, const std::vector<uint8_t>& bytes);

// Why the latest openReadOnly failed: its errno (0 when it succeeded, or none was
// tried since forgetOpenRefusal), and the path in path. A missing file after a
// refusal for another reason keeps that one, which says more.
int lastOpenRefusal(std::string& path);
void forgetOpenRefusal();

// A path split by the host's rules: no drive on Unix; dir keeps its trailing
// separator; ext is what follows the last dot of the last component, dot included
// ("pic." has ext ".", "pic" has ext "").
struct PathParts {
  std::string drive;
  std::string dir;
  std::string name;
  std::string ext;
};
PathParts splitPath(const std::string& path);
std::string joinPath(const PathParts& parts);

// path with "." and empty names taken away and each name followed by ".."
// taken away with it, by the letters alone (symbolic links are not looked at):
// what std::filesystem::path::lexically_normal gives (but "/" for separators
// alone), without the locale and stream machinery that it brings into the binary.
std::string lexicallyNormal(const std::string& path);

// The folders where an installed ravo keeps its palette files and its screen
// modules, found from the folder of programPath (the executable's real path) by
// the relative paths the build was configured with (share/ravo and lib/ravo of
// the same prefix), so that an installed tree may be moved as a whole. Each ends
// in a separator; empty when programPath has no folder.
std::string installedDataFolder(const std::string& programPath);
std::string installedModuleFolder(const std::string& programPath);

// Opens path as openReadOnly does and reads it whole into into, at most capacity
// bytes, without a stream: true with the count read in count, false when it does
// not open (lastOpenRefusal says why). A regular file that fits is read with one
// read of its size, with no second read to find its end; anything else (a pipe)
// until its end or capacity.
bool readWholeFile(const char* path, uint8_t* into, size_t capacity, size_t* count);

// The running executable's real path (e.g. /proc/self/exe resolved), the way DOS
// handed the program its full path; falls back to argv0 when that is unknown.
std::string programPath(const char* argv0);

}  // namespace ravo::platform
