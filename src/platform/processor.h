// platform/processor.h — what the processor the program runs on can do.
#pragma once

namespace ravo::platform {

// Whether the processor, and the system with it, let the program use 256-bit
// integer vector instructions; false wherever that cannot be told.
bool hasWideIntegerVectors();

}  // namespace ravo::platform
