// A file that exists only in memory: openReadOnly reads it under its name alone,
// and once it is removed that name is looked up on disk again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"

namespace ravo::platform {
namespace {

std::string readAll(std::FILE* f) {
  std::string text;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
  std::fclose(f);
  return text;
}

TEST(MemoryFile, IsReadUnderItsNameOnlyUntilRemoved) {
  const std::vector<uint8_t> bytes = {'M', 'O', 'R', 'V', 'A', 0, 255};
  setMemoryFile("(in memory).MRV", bytes);
  std::FILE* f = openReadOnly("(in memory).MRV");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readAll(f), std::string("MORVA\0\xFF", 7));
  // Opened twice, each stream starts at the beginning.
  f = openReadOnly("(in memory).MRV");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'M');
  std::fclose(f);
  EXPECT_EQ(openReadOnly("(in memory).mrv"), nullptr);  // another name is a file on disk
  setMemoryFile("", {});
  EXPECT_EQ(openReadOnly("(in memory).MRV"), nullptr);
}

}  // namespace
}  // namespace ravo::platform
