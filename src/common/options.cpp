// common/options.cpp — the one copy of the viewer's settings.
#include "common/options.h"

namespace ravo {
namespace {

ViewerOptions options;

}  // namespace

const ViewerOptions& viewerOptions() {
  return options;
}

void setViewerOptions(const ViewerOptions& newOptions) {
  options = newOptions;
}

void resetOptions() {
  options = ViewerOptions{};
}

}  // namespace ravo
