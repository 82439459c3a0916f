// platform/files.h — opening files and the host's file-name rules.
#pragma once

#include <cstdio>
#include <string>

namespace ravo::platform {

// Opens path read-only in byte mode ("rb"). A path that names a directory, or
// anything else that is not a readable file, gives nullptr.
std::FILE* openReadOnly(const char* path);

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

// The folders where an installed ravo keeps its palette files and its screen
// modules, found from the folder of programPath (the executable's real path) by
// the relative paths the build was configured with (share/ravo and lib/ravo of
// the same prefix), so that an installed tree may be moved as a whole. Each ends
// in a separator; empty when programPath has no folder.
std::string installedDataFolder(const std::string& programPath);
std::string installedModuleFolder(const std::string& programPath);

// The running executable's real path (e.g. /proc/self/exe resolved), the way DOS
// handed the program its full path; falls back to argv0 when that is unknown.
std::string programPath(const char* argv0);

}  // namespace ravo::platform
