/*
 * Asks the compositor for each output's current mode over a short-lived connection of its own,
 * separate from Qt's. The registry listener binds the outputs and gives each an Output record,
 * which the output listener then fills in. Two blocking round trips drive these callbacks, after
 * which the results are copied out and the connection is closed. WaylandOutputPixels picks the
 * entry whose name equals the Qt screen's name, and reads everything afresh on each call.
 */
#include "wayland_outputs.h"

#include <wayland-client.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstring>
#include <memory>

namespace {
struct Output {
  wl_output* proxy = nullptr;
  WaylandOutputMode mode;
  bool turned = false;
};

struct Registry {
  std::vector<std::unique_ptr<Output>> outputs;
};

void OnGeometry(void* data, wl_output* /*output*/, int32_t /*x*/, int32_t /*y*/,
                int32_t /*width_mm*/, int32_t /*height_mm*/, int32_t /*subpixel*/,
                const char* /*make*/, const char* /*model*/, int32_t transform) {
  // 90 and 270 degrees, flipped or not.
  static_cast<Output*>(data)->turned = (transform % 2) == 1;
}

void OnMode(void* data, wl_output* /*output*/, uint32_t flags, int32_t width, int32_t height,
            int32_t /*refresh*/) {
  // An output may announce several modes; those without the current flag are ignored.
  if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Output*>(data)->mode.pixels = {width, height};
}

// Events of no interest still need a function, because libwayland aborts when an event meets a
// null listener entry.
void OnDone(void* /*data*/, wl_output* /*output*/) {}
void OnScale(void* /*data*/, wl_output* /*output*/, int32_t /*factor*/) {}

void OnName(void* data, wl_output* /*output*/, const char* name) {
  static_cast<Output*>(data)->mode.name = name;
}

void OnDescription(void* /*data*/, wl_output* /*output*/, const char* /*description*/) {}

constexpr wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone,
                                                OnScale,    OnName, OnDescription};

void OnGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface,
              uint32_t version) {
  // Version 4 is the first that tells the output's name, which is how Qt names the screen.
  if (std::strcmp(interface, wl_output_interface.name) != 0 || version < 4) return;
  // Allocated separately so that the address given to the listener stays valid when the vector
  // grows and moves its elements.
  auto output = std::make_unique<Output>();
  output->proxy = static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, 4));
  wl_output_add_listener(output->proxy, &kOutputListener, output.get());
  static_cast<Registry*>(data)->outputs.push_back(std::move(output));
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*id*/) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
}  // namespace

std::vector<WaylandOutputMode> ReadWaylandOutputModes() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return {};
  Registry found;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &found);
  // The first round trip announces the outputs, the second brings their events.
  wl_display_roundtrip(display);
  // The outputs are bound during the first trip, so their geometry, mode and name events are sure
  // to have arrived only after this one.
  wl_display_roundtrip(display);
  std::vector<WaylandOutputMode> modes;
  for (const auto& output : found.outputs) {
    WaylandOutputMode mode = output->mode;
    // The mode is given in the panel's own orientation: 1920x1080 with transform 1 is reported as
    // 1080x1920.
    if (output->turned) mode.pixels.transpose();
    modes.push_back(mode);
    // Proxies are released while the connection is still open, since the display must be
    // disconnected last.
    wl_output_release(output->proxy);
  }
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return modes;
}

std::optional<QSize> WaylandOutputPixels(const QScreen& screen) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return std::nullopt;
  const std::string name = screen.name().toStdString();
  for (const WaylandOutputMode& output : ReadWaylandOutputModes()) {
    // A matching name with an empty size is passed over, so the caller gets either a usable size
    // or nothing.
    if (output.name == name && !output.pixels.isEmpty()) return output.pixels;
  }
  return std::nullopt;
}
