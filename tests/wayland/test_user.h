#pragma once

#include <pwd.h>

namespace wayland {

// The unprivileged user a compositor runs as when the test runs as root, made on first use;
// null when the test does not run as root. Throws when the user cannot be made.
const passwd* TestUser(const char* name);

}  // namespace wayland
