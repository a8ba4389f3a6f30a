#include "display_check.h"

#include <cstdlib>
#include <cstring>

namespace {
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}
}  // namespace

bool DisplayAvailable(int argc, const char* const* argv) {
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i) {
    // Qt reads "--platform" as "-platform"; "-display" names the X server instead of DISPLAY.
    const char* option = std::strncmp(argv[i], "--", 2) == 0 ? argv[i] + 1 : argv[i];
    if (std::strcmp(option, "-platform") == 0 || std::strcmp(option, "-display") == 0) return true;
  }
  return false;
}
