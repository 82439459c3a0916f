#include "platform/files.h"
namespace ravo::platform {
std::FILE* openReadOnly(const char* path) { return std::fopen(path, "rb"); }
PathParts splitPath(const std::string& path) { return PathParts{"", "", path, ""}; }
std::string joinPath(const PathParts& p) { return p.drive + p.dir + p.name + p.ext; }
std::string programPath(const char* argv0) { return argv0 ? argv0 : ""; }
}  // namespace ravo::platform
