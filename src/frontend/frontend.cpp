#include "frontend/frontend.h"

#include <cstring>
#include <vector>

#include "driver/run.h"
#include "platform/video.h"

namespace ravo::frontend {

int frontendMain(int argc, char** argv) {
  std::vector<const char*> viewerArgs;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], "--", 2) == 0) continue;
    viewerArgs.push_back(argv[i]);
  }
  platform::powerOn(platform::AdapterKind::vgaColour);
  return driver::runViewer(static_cast<int>(viewerArgs.size()), viewerArgs.data());
}

}  // namespace ravo::frontend
