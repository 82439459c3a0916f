// mkmorva: makes the Morva palette files that the viewer loads.
#include <cstdio>
#include <string>

#include "tools/mkmorva/mkmorva.h"

int main(int argc, char** argv) {
  // Placeholder until the maker is built: leaves an empty file so the build goes on.
  if (argc < 2) return 1;
  std::FILE* f = std::fopen(argv[argc - 1], "wb");
  if (f) std::fclose(f);
  return 0;
}
