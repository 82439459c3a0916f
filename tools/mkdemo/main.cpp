// mkdemo OUT.gif — writes the demo picture that the main command shows.
#include <cstdio>
#include <string>

#include "tools/mkdemo/scene.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo OUT.gif (writes the 640 x 480 demo picture)\n");
    return 2;
  }
  std::string why;
  if (!mkdemo::writeGifFile(mkdemo::renderScene(), argv[1], why)) {
    std::fprintf(stderr, "mkdemo: %s; check that the folder exists and is writable\n", why.c_str());
    return 1;
  }
  return 0;
}
