// The ravo program: the front end's options, then the viewer.
#include "frontend/frontend.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  ravo::platform::prepareStandardOutput();
  return ravo::frontend::frontendMain(argc, argv);
}
