// A picture given by an absolute path: which '/' arguments are the picture, and
// the path handed to the viewer in their place.
#include "frontend/picture_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace ravo::frontend {
namespace {

namespace fs = std::filesystem;

TEST(PicturePath, RelativePathGoesUpToTheSharedFolderAndKeepsTheName) {
  struct Case {
    const char *absolute, *here, *relative;
  };
  for (const Case& c : {
           Case{"/a/b/pic.gif", "/a/b", "./pic.gif"},
           Case{"/a/b/pic.gif", "/a/c", "../b/pic.gif"},
           Case{"/a/bc/pic.gif", "/a/b", "../bc/pic.gif"},  // whole names only
           Case{"/pic.gif", "/a/b", "../../pic.gif"},
           Case{"/x/y/pic.gif", "/", "./x/y/pic.gif"},
           Case{"//a//b/-e.gif", "/a/b", "./-e.gif"},  // never read as a switch
           Case{"/a/b/../c.GIF", "/a/b", "./../c.GIF"},
           Case{"/a/b/c/d/pic", "/a/b/x/y", "../../c/d/pic"},
       }) {
    SCOPED_TRACE(c.absolute);
    EXPECT_EQ(relativePath(c.absolute, c.here), c.relative);
  }
}

// A scratch tree with a picture, a palette file, a folder, a symbolic link to a
// folder, and a name that begins with '-'; the tests run from inside it.
class PicturePathFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(folder_.path()).string();
    folder_.write("pics/pic.gif", std::string("GIF89a"));
    folder_.write("pics/Cap.GIF", std::string("GIF89a"));
    folder_.write("pics/plain", std::string("GIF89a"));
    folder_.write("pics/bare.gif", std::string("GIF89a"));
    folder_.write("pics/-dash.gif", std::string("GIF89a"));
    folder_.write("pics/RAVO.MRV", std::string("MORVA"));
    folder_.makeDir("pics/folder.gif.d");
    folder_.makeDir("here/deeper");
    fs::create_directory_symlink(root_ + "/pics", root_ + "/here/linked");
    saved_ = fs::current_path();
  }
  void TearDown() override { fs::current_path(saved_); }

  // The viewer's arguments after resolving, run from folder here.
  std::vector<std::string> resolved(std::vector<std::string> arguments, const std::string& here) {
    fs::current_path(here);
    PictureLink link;
    std::string error;
    EXPECT_TRUE(resolveAbsolutePicture(arguments, link, error)) << error;
    EXPECT_TRUE(link.path().empty());
    return arguments;
  }

  test::TempFolder folder_;
  std::string root_;
  fs::path saved_;
};

TEST_F(PicturePathFiles, AbsolutePicturesAreReachedFromAnyFolderByTheSameName) {
  const std::string pics = root_ + "/pics/";
  for (const std::string& here :
       {root_, root_ + "/pics", root_ + "/here/deeper", std::string("/")}) {
    for (const char* name : {"pic.gif", "Cap.GIF", "plain", "-dash.gif"}) {
      for (const std::string& absolute : {pics + name, root_ + "/here/linked/" + name}) {
        SCOPED_TRACE(here + " : " + absolute);
        const std::vector<std::string> viewer = resolved({"ravo", "-e", absolute}, here);
        ASSERT_EQ(viewer.size(), 3u);
        const std::string& path = viewer[2];
        ASSERT_FALSE(path.empty());
        EXPECT_NE(path[0], '/');
        EXPECT_NE(path[0], '-');
        EXPECT_EQ(fs::path(path).filename(), name);
        EXPECT_TRUE(fs::equivalent(path, pics + name));
      }
    }
  }
}

TEST_F(PicturePathFiles, OnlyExistingFilesAndGifNamesAreThePicture) {
  struct Case {
    std::string argument;
    bool picture;
  };
  const std::string pics = root_ + "/pics/";
  for (const Case& c : {
           Case{pics + "pic.gif", true},
           Case{pics + "RAVO.MRV", true},     // an existing file
           Case{pics + "bare", true},         // bare.gif is there: the viewer adds .gif
           Case{pics + "missing.gif", true},  // the viewer reports it not found
           Case{pics + "MISSING.Gif", true},
           Case{pics + "folder.gif.d", false},  // a folder
           Case{pics, false},
           Case{"/RAVO.MRV", false},
           Case{"/sub/RAVO.MRV", false},
           Case{"/NOSUCH.MRV", false},
           Case{"/", false},
           Case{pics + "missing", false},
       }) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(isAbsolutePicture(c.argument), c.picture);
    const std::vector<std::string> viewer = resolved({"ravo", c.argument, "rest"}, root_);
    EXPECT_EQ(viewer[1] != c.argument, c.picture) << viewer[1];
    EXPECT_EQ(viewer[2], "rest");
  }
}

TEST_F(PicturePathFiles, OnlyTheArgumentTheViewerReadsAsItsSourceChanges) {
  const std::string pic = root_ + "/pics/pic.gif";
  // Options before it stay; so does everything after the source, which the viewer ignores.
  EXPECT_EQ(resolved({"ravo", "-u3", "/NOSUCH.MRV", pic, pic}, root_),
            (std::vector<std::string>{"ravo", "-u3", "/NOSUCH.MRV", "./pics/pic.gif", pic}));
  EXPECT_EQ(resolved({"ravo", "pic", pic}, root_), (std::vector<std::string>{"ravo", "pic", pic}));
  EXPECT_EQ(resolved({"ravo", "", pic}, root_), (std::vector<std::string>{"ravo", "", pic}));
  EXPECT_EQ(resolved({"ravo"}, root_), (std::vector<std::string>{"ravo"}));
}

TEST_F(PicturePathFiles, APipeWithoutExtensionIsReadThroughALinkThatHasOne) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string absolute = "/dev/fd/" + std::to_string(ends[0]);
  EXPECT_TRUE(isAbsolutePicture(absolute));
  std::vector<std::string> viewer{"ravo", absolute};
  std::string made;
  {
    PictureLink link;
    std::string error;
    fs::current_path(root_ + "/here");
    ASSERT_TRUE(resolveAbsolutePicture(viewer, link, error)) << error;
    made = link.path();
    EXPECT_EQ(fs::path(viewer[1]).filename(), std::to_string(ends[0]) + ".gif");
    EXPECT_EQ(fs::read_symlink(made), absolute);
    // The path given to the viewer reaches the pipe.
    struct stat reached {
    }, pipeEnd{};
    ASSERT_EQ(stat(viewer[1].c_str(), &reached), 0);
    ASSERT_EQ(fstat(ends[0], &pipeEnd), 0);
    EXPECT_TRUE(S_ISFIFO(reached.st_mode));
    EXPECT_EQ(reached.st_ino, pipeEnd.st_ino);
  }
  // The link and its folder go with the run.
  EXPECT_FALSE(fs::exists(fs::path(made).parent_path()));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace ravo::frontend
