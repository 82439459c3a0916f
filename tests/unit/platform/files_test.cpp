// The host's file-name rules as the driver and the palette loader use them.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ravo::platform {
namespace {

TEST(FileNames, SplitByUnixRules) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  for (Case c :
       {Case{"pic", "", "pic", ""}, Case{"pic.gif", "", "pic", ".gif"},
        Case{"pic.", "", "pic", "."}, Case{"pic.x", "", "pic", ".x"},
        Case{"a.b.c", "", "a.b", ".c"}, Case{"long-name.jpeg2000", "", "long-name", ".jpeg2000"},
        Case{"dir/pic", "dir/", "pic", ""},
        Case{"/abs/dir.d/pic", "/abs/dir.d/", "pic", ""},  // a dot in a folder is no extension
        Case{"../up/p.GIF", "../up/", "p", ".GIF"}, Case{"dir/", "dir/", "", ""},
        Case{".hidden", "", "", ".hidden"},
        Case{"C:PIC.GIF", "", "C:PIC", ".GIF"},  // no drive letters here
        Case{"", "", "", ""}}) {
    SCOPED_TRACE(c.path);
    const PathParts p = splitPath(c.path);
    EXPECT_EQ(p.drive, "");
    EXPECT_EQ(p.dir, c.dir);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.ext, c.ext);
    EXPECT_EQ(joinPath(p), c.path);  // split and join give the path back
  }
}

TEST(FileNames, JoinPutsASeparatorAfterAFolderThatHasNone) {
  EXPECT_EQ(joinPath(PathParts{"", "/usr/bin", "RAVO", ".MRV"}), "/usr/bin/RAVO.MRV");
  EXPECT_EQ(joinPath(PathParts{"", "/usr/bin/", "RAVO", ".MRV"}), "/usr/bin/RAVO.MRV");
  EXPECT_EQ(joinPath(PathParts{"", "", "pic", ".gif"}), "pic.gif");
}

// The folders of an installed tree are found by taking ".." away from the
// program's folder; the result is the standard library's for every shape of path
// but separators alone ("//", which that keeps as it is).
TEST(FileNames, LexicallyNormalAgreesWithTheStandardLibrary) {
  for (const char* path : {"",
                           "/",
                           ".",
                           "..",
                           "./",
                           "../",
                           "a",
                           "a/",
                           "a/.",
                           "a/..",
                           "a/../",
                           "a/b/..",
                           "a/b/../",
                           "a/./b",
                           "a//b",
                           "a/b/../../..",
                           "../a/..",
                           "../../a",
                           "./../a",
                           "/..",
                           "/../a",
                           "/a/../..",
                           "//a//b/",
                           "/usr/local/bin/../share/ravo",
                           "/opt/ravo/bin/../lib/ravo/",
                           "bin/../share/ravo",
                           "./ravo/../../x",
                           "a/.../b",
                           "a/..b/../c",
                           ".hidden/..",
                           "/a/./../b/./c/."}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(lexicallyNormal(path), std::filesystem::path(path).lexically_normal().string());
  }
}

TEST(FileNames, ProgramPathIsTheRealExecutable) {
  const std::string path = programPath("bare-name");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(access(path.c_str(), X_OK), 0);
  EXPECT_NE(path, "bare-name");
}

TEST(FileNames, OpenReadOnlyRefusesDirectories) {
  EXPECT_EQ(openReadOnly("."), nullptr);
  EXPECT_EQ(openReadOnly("/"), nullptr);
  EXPECT_EQ(openReadOnly("/nonexistent/file"), nullptr);
  std::FILE* self = openReadOnly(programPath(nullptr).c_str());
  ASSERT_NE(self, nullptr);
  std::fclose(self);
}

TEST(FileNames, AMemoryFileIsReadInPlaceOfTheDiskEvenWhenEmpty) {
  // The name of this program, so that a fall-through to the disk would find it.
  const std::string name = programPath(nullptr);
  struct Case {
    std::vector<uint8_t> bytes;
  };
  for (const Case& c : {Case{{'G', 'I', 'F'}}, Case{{}}}) {
    SCOPED_TRACE(c.bytes.size());
    setMemoryFile(name, c.bytes);
    std::FILE* file = openReadOnly(name.c_str());
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> read(16);
    read.resize(std::fread(read.data(), 1, read.size(), file));
    EXPECT_EQ(read, c.bytes);
    std::fclose(file);
  }
  setMemoryFile("", {});
  std::FILE* self = openReadOnly(name.c_str());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(std::fgetc(self), 0x7F);  // the disk again: an ELF file
  std::fclose(self);
}

}  // namespace
}  // namespace ravo::platform
