// driver/options.h — the option parser of the command line.
//
// It writes the settings of common/options.h.
#pragma once

#include <cstdint>

#include "common/options.h"

namespace ravo::driver {

// Parses argv[1..] into the settings, on top of those already in force. Returns
// the index of the first argument that is not an option (argc when they ran
// out), or -1 after an incorrect switch (the message " Incorrect Switch -? " has
// then been printed; the switches before it stay applied).
int parseOptions(int argc, const char* const* argv);

// The value text of -r, -g, -b: empty gives 128, otherwise clamped to 0..255.
int16_t parseCubeValue(const char* valueText);

}  // namespace ravo::driver
