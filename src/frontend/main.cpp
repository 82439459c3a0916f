// The ravo program: the front end's options, then the viewer.
#include "frontend/frontend.h"

int main(int argc, char** argv) {
  return ravo::frontend::frontendMain(argc, argv);
}
