/*
 * Gets an activation token from the compositor and spends it at once on the same window's surface.
 * Everything runs on a private event queue, so the token arrives during the round trip here and
 * not in Qt's own dispatching.
 */
#include "wayland_activation.h"

#include <wayland-client.h>

#include <string>

#include "wayland_native.h"
#include "xdg-activation-v1-client.h"

namespace {
// Copies the text, because the pointer is valid only during this call.
void OnToken(void* data, xdg_activation_token_v1* /*token*/, const char* issued) {
  *static_cast<std::string*>(data) = issued;
}

constexpr xdg_activation_token_v1_listener kTokenListener = {OnToken};
}  // namespace

void ActivateWaylandWindow(QWindow& window) {
  const std::optional<WaylandWindowObjects> objects = WaylandObjectsOf(window);
  if (!objects) return;
  OwnWaylandQueue queue(objects->display);
  xdg_activation_v1* activation = nullptr;
  // Bind also succeeds when the global is not offered, hence the separate null test.
  if (!queue.Bind({{&xdg_activation_v1_interface, 1, reinterpret_cast<void**>(&activation)}}) ||
      activation == nullptr) {
    return;
  }
  // No input event has reached the window yet, so the token carries no serial: it names only
  // the surface that asks.
  xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
  std::string issued;
  xdg_activation_token_v1_add_listener(token, &kTokenListener, &issued);
  xdg_activation_token_v1_set_surface(token, objects->surface);
  xdg_activation_token_v1_commit(token);
  if (queue.Roundtrip() && !issued.empty()) {
    xdg_activation_v1_activate(activation, issued.c_str(), objects->surface);
  }
  xdg_activation_token_v1_destroy(token);
  xdg_activation_v1_destroy(activation);
  queue.Flush();
}
