// The host's file-name rules as the driver and the palette loader use them.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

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

// readWholeFile: what it reads of each kind of file, and why it refuses.
TEST(FileNames, ReadWholeFileReadsUpToItsCapacityAndRefusesWhatDoesNotOpen) {
  test::TempFolder folder;
  const std::vector<uint8_t> bytes = {'M', 'O', 'R', 'V', 'A', 0, 1, 2, 3, 4};
  folder.write("full.mrv", bytes);
  folder.write("empty.mrv", std::vector<uint8_t>{});
  folder.makeDir("folder.mrv");
  ASSERT_EQ(mkfifo(folder.file("fifo.mrv").c_str(), 0644), 0);
  struct Case {
    std::string name;
    size_t capacity;
    bool opens;
    std::vector<uint8_t> expected;  // what is read, or nothing
    int refusal;                    // lastOpenRefusal when it does not open
  };
  const std::vector<uint8_t> firstFour(bytes.begin(), bytes.begin() + 4);
  const Case cases[] = {
      {"full.mrv", 64, true, bytes, 0},
      {"full.mrv", 4, true, firstFour, 0},
      {"empty.mrv", 64, true, {}, 0},
      {"fifo.mrv", 64, true, {}, 0},  // no writer: an empty file, read at once
      {"folder.mrv", 64, false, {}, EISDIR},
      {"missing.mrv", 64, false, {}, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " capacity " + std::to_string(c.capacity));
    forgetOpenRefusal();
    std::vector<uint8_t> into(c.capacity, 0xEE);
    size_t count = 99;
    EXPECT_EQ(readWholeFile(folder.file(c.name).c_str(), into.data(), into.size(), &count),
              c.opens);
    into.resize(c.opens ? count : 0);
    EXPECT_EQ(into, c.expected);
    std::string refusedPath;
    EXPECT_EQ(lastOpenRefusal(refusedPath), c.refusal);
  }

  // A memory file is read in place of the disk, up to the capacity as well.
  setMemoryFile(folder.file("full.mrv"), {'G', 'I', 'F', '8', '9'});
  std::vector<uint8_t> into(3);
  size_t count = 0;
  ASSERT_TRUE(readWholeFile(folder.file("full.mrv").c_str(), into.data(), into.size(), &count));
  EXPECT_EQ(std::vector<uint8_t>(into.begin(), into.begin() + static_cast<long>(count)),
            (std::vector<uint8_t>{'G', 'I', 'F'}));
  setMemoryFile("", {});
}

}  // namespace
}  // namespace ravo::platform
