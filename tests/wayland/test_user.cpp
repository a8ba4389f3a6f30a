/*
 * Looks up a system account by name for tests running as root, and creates it with useradd when
 * the lookup finds none.
 */
#include "test_user.h"

#include <unistd.h>

#include <QProcessEnvironment>
#include <stdexcept>
#include <string>

#include "vistrel_on_xvfb.h"

namespace wayland {

const passwd* TestUser(const char* name) {
  if (::geteuid() != 0) return nullptr;
  if (const passwd* user = ::getpwnam(name)) return user;
  const auto made = e2e::RunCommand(
      {"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name},
      QProcessEnvironment::systemEnvironment());
  // This second lookup, not useradd's exit status, decides whether creation succeeded.
  const passwd* user = ::getpwnam(name);
  if (user == nullptr)
    throw std::runtime_error("cannot make the user " + std::string(name) + ": " + made.err);
  return user;
}

}  // namespace wayland
