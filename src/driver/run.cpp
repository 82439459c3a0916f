#include "driver/run.h"
namespace ravo::driver {
int runViewer(int, const char* const*) { return 1; }
void beep() {}
void waitKey() {}
}  // namespace ravo::driver
