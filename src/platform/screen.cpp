#include "platform/screen.h"
namespace ravo::platform {
namespace { Screen* current = nullptr; }
void attachScreen(Screen* screen) { current = screen; }
Screen* attachedScreen() { return current; }
}  // namespace ravo::platform
