/*
 * Works out from the environment whether a bus would be autolaunched and, if so, sets the
 * replacement address and raises a flag. The process starter reads that flag to leave the address
 * out of a child's environment.
 */
#include "session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
bool g_overridden = false;
}  // namespace

bool SessionBusWouldAutolaunch(const char* bus_address, const char* runtime_dir, unsigned uid) {
  if (bus_address != nullptr && *bus_address != '\0') return false;
  if (runtime_dir == nullptr || *runtime_dir == '\0') return true;
  const std::string socket_path = std::string(runtime_dir) + "/bus";
  struct stat info {};
  if (::stat(socket_path.c_str(), &info) != 0) return true;
  // stat follows symbolic links, so owner and type are those of the link's target.
  return info.st_uid != uid || !S_ISSOCK(info.st_mode);
}

void KeepSessionBusFromAutolaunching() {
  if (!SessionBusWouldAutolaunch(std::getenv(kSessionBusVariable), std::getenv("XDG_RUNTIME_DIR"),
                                 ::getuid())) {
    return;
  }
  ::setenv(kSessionBusVariable, kNoSessionBusAddress, 1);
  g_overridden = true;
}

bool SessionBusAddressOverridden() { return g_overridden; }
