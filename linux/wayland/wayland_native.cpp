/*
 * Reaches the Wayland objects under a Qt window and runs a separate event queue on Qt's
 * connection. The constructor makes the queue and a display wrapper assigned to it, Bind creates
 * the registry through that wrapper, and every proxy bound from the registry inherits the queue.
 * Listeners then run only inside the dispatching methods, whose false result means that the
 * connection failed.
 */
#include "wayland_native.h"

#include <qpa/qplatformnativeinterface.h>
#include <poll.h>
#include <wayland-client.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <vector>

std::optional<WaylandWindowObjects> WaylandObjectsOf(QWindow& window) {
  // A QWindow has no platform handle until it is created, so there is no surface to ask for before
  // that.
  if (window.handle() == nullptr ||
      !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    return std::nullopt;
  }
  // Qt's private API holds no promise from one version to the next.
  if (std::strcmp(qVersion(), QT_VERSION_STR) != 0) return std::nullopt;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (native == nullptr) return std::nullopt;
  WaylandWindowObjects objects;
  objects.display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  objects.surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
  if (objects.display == nullptr || objects.surface == nullptr) return std::nullopt;
  return objects;
}

namespace {
struct Binding {
  std::vector<OwnWaylandQueue::Wanted> wanted;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  if (data == nullptr) return;  // announced after the binding: not wanted
  for (const OwnWaylandQueue::Wanted& w : static_cast<Binding*>(data)->wanted) {
    // A filled proxy is skipped, so the first suitable global wins when several share an
    // interface.
    if (*w.proxy == nullptr && std::strcmp(interface, w.interface->name) == 0 &&
        version >= w.version) {
      *w.proxy = wl_registry_bind(registry, name, w.interface, w.version);
    }
  }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
}  // namespace

OwnWaylandQueue::OwnWaylandQueue(wl_display* display) : display_(display) {
  queue_ = wl_display_create_queue(display_);
  wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  // The queue is set on a wrapper, not on the display, whose own events stay with Qt. A registry
  // made from the display and moved afterwards could have its first events dispatched on Qt's
  // queue in between.
  if (wrapper_ != nullptr) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
}

OwnWaylandQueue::~OwnWaylandQueue() {
  // Proxies go before the queue they are assigned to; the flush then sends the destroy requests
  // still buffered.
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (wrapper_ != nullptr) wl_proxy_wrapper_destroy(wrapper_);
  if (queue_ != nullptr) wl_event_queue_destroy(queue_);
  wl_display_flush(display_);
}

bool OwnWaylandQueue::Bind(std::initializer_list<Wanted> wanted) {
  // Works once per object: a second call finds the registry set and returns false.
  if (queue_ == nullptr || wrapper_ == nullptr || registry_ != nullptr) return false;
  Binding binding{wanted};
  registry_ = wl_display_get_registry(wrapper_);
  wl_registry_add_listener(registry_, &kRegistryListener, &binding);
  const bool answered = Roundtrip();
  // The listener's data lives only for this call: later globals are not wanted.
  wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(registry_), nullptr);
  return answered;
}

bool OwnWaylandQueue::DispatchPending() {
  return wl_display_dispatch_queue_pending(display_, queue_) >= 0;
}

bool OwnWaylandQueue::Roundtrip() { return wl_display_roundtrip_queue(display_, queue_) >= 0; }

bool OwnWaylandQueue::Dispatch() { return wl_display_dispatch_queue(display_, queue_) >= 0; }

bool OwnWaylandQueue::DispatchFor(int milliseconds) {
  // Non-zero means that events already wait on this queue: they are dispatched at once, without
  // polling.
  if (wl_display_prepare_read_queue(display_, queue_) != 0) {
    return wl_display_dispatch_queue_pending(display_, queue_) >= 0;
  }
  wl_display_flush(display_);
  // Qt's thread may read the socket first; our events then wait on our queue.
  pollfd readable = {wl_display_get_fd(display_), POLLIN, 0};
  // On a timeout or a poll error the announced read must be cancelled, or other threads reading
  // this connection would wait for it forever.
  if (::poll(&readable, 1, milliseconds) <= 0) {
    wl_display_cancel_read(display_);
  } else if (wl_display_read_events(display_) < 0) {
    return false;
  }
  // Also runs after a timeout, and returns true when nothing came: callers must check their own
  // state.
  return wl_display_dispatch_queue_pending(display_, queue_) >= 0;
}

void OwnWaylandQueue::Flush() { wl_display_flush(display_); }
