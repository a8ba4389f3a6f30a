/*
 * Tries Wayland first and X11 second, each only where its environment variable is set, and returns
 * the first back end that connects or else the reasons for failing.
 */
#include "window_system.h"

#include <cstdlib>

#include "user_texts.h"
#include "wayland_back_end.h"
#include "xcb_back_end.h"

namespace {
// A variable set to the empty string counts as not set.
bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

template <typename BackEnd>
std::variant<std::unique_ptr<WindowBackEnd>, std::string> Widened(
    std::variant<std::unique_ptr<BackEnd>, std::string> connected) {
  if (auto* reason = std::get_if<std::string>(&connected)) return std::move(*reason);
  return std::unique_ptr<WindowBackEnd>(std::move(std::get<std::unique_ptr<BackEnd>>(connected)));
}
}  // namespace

std::variant<std::unique_ptr<WindowBackEnd>, std::string> ConnectWindowSystem(EventLoop& loop) {
  const bool wayland = Set("WAYLAND_DISPLAY");
  const bool x11 = Set("DISPLAY");
  if (!wayland && !x11) return std::string(kNoDisplayVariablesReason);
  std::string wayland_reason;
  if (wayland) {
    auto connected = Widened(WaylandBackEnd::Connect(loop));
    // Without X11 to fall back on, Wayland's failure is returned as it stands.
    if (!x11 || std::holds_alternative<std::unique_ptr<WindowBackEnd>>(connected)) {
      return connected;
    }
    wayland_reason = std::get<std::string>(connected);
  }
  auto connected = Widened(XcbBackEnd::Connect(loop));
  // wayland_reason is filled only after a failed Wayland attempt, so the line then gives both
  // reasons, Wayland's first.
  if (auto* reason = std::get_if<std::string>(&connected); reason && !wayland_reason.empty()) {
    return wayland_reason + "; " + *reason;
  }
  return connected;
}
