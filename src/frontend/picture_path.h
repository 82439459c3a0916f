// frontend/picture_path.h — a picture given by an absolute path.
//
// The viewer reads every argument that begins with '/' as its palette option
// /NAME, so "ravo /home/me/pic.gif" would ask for the palette file
// "home/me/pic.gif". Before the viewer sees the command line, the front end takes
// such an argument for the picture when it names an existing file that is not a
// folder (with the viewer's default extension .gif when it has none), or when it
// ends in ".gif" in any case, and puts in its place a path to the same file that
// does not begin with '/'. Every other argument that begins with '/' stays the
// palette option as typed.
#pragma once

#include <string>
#include <vector>

namespace ravo::frontend {

// Whether argument, which begins with '/', is taken for the picture.
bool isAbsolutePicture(const std::string& argument);

// A path that leads from folder here (an absolute path without symbolic links, as
// the current folder is known to the system) to the same file as absolute: its
// last component unchanged, and never beginning with '/' or '-'.
std::string relativePath(const std::string& absolute, const std::string& here);

// Files the front end made for the run, removed when it goes. A pipe or device
// whose name has no extension (/dev/fd/63 from a shell's <(...)) is handed to the
// viewer as a link NAME.gif in a private temporary folder, since the viewer
// would otherwise look for NAME.gif beside it.
class PictureLink {
 public:
  PictureLink() = default;
  ~PictureLink();
  PictureLink(const PictureLink&) = delete;
  PictureLink& operator=(const PictureLink&) = delete;

  // Makes folder/NAME.gif pointing at target; false with error set on failure.
  bool make(const std::string& target, const std::string& name, std::string& error);
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// Finds the argument the viewer will read as its source or as /NAME before it,
// and when one of them is an absolute picture (see above) puts the path that the
// viewer reads in its place. false with error set when the current folder cannot
// be read or the link cannot be made.
bool resolveAbsolutePicture(std::vector<std::string>& viewerArguments, PictureLink& link,
                            std::string& error);

}  // namespace ravo::frontend
