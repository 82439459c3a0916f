// frontend/frontend.h — the program around the viewer.
#pragma once

namespace ravo::frontend {

// Takes the front end's "--" options out of the argument list, sets up the
// emulated machine and its screen, runs the viewer and returns the exit code.
int frontendMain(int argc, char** argv);

}  // namespace ravo::frontend
