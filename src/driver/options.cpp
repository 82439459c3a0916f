#include "driver/options.h"
namespace ravo::driver {
namespace { ViewerOptions options; }
const ViewerOptions& viewerOptions() { return options; }
void resetOptions() { options = ViewerOptions{}; }
int parseOptions(int argc, const char* const*) { return argc; }
int16_t parseCubeValue(const char*) { return 128; }
}  // namespace ravo::driver
