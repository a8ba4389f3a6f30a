/*
 * Follows the compositor's outputs over a second connection, separate from Qt's. Constructing a
 * WaylandOutputConnection binds the outputs and waits for their events. The reading functions make
 * one, copy what they need and drop it, while WaylandOutputWatch keeps one open and reads it
 * whenever its socket wakes. Listeners write into the shared Registry, whose changed flag gathers
 * events until Read turns them into a single signal.
 */
#include "wayland_outputs.h"

#include <wayland-client.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cstring>
#include <memory>

namespace {
struct Registry;

// Held by unique_ptr because the listener keeps its address, which must not move when the vector
// grows.
struct Output {
  Registry* registry = nullptr;
  uint32_t global = 0;
  wl_output* proxy = nullptr;
  WaylandOutputMode mode;
  bool turned = false;
  WaylandOutputMode announced;  // as of the last done event

  WaylandOutputMode Current() const {
    WaylandOutputMode current = mode;
    // A mode is reported unrotated: 1920x1080 on an output turned by 90 degrees becomes 1080x1920.
    // Applied on reading, so geometry and mode events may come in either order.
    if (turned) current.pixels.transpose();
    return current;
  }
};

struct Registry {
  std::vector<std::unique_ptr<Output>> outputs;
  bool fractional_scale = false;  // wp_fractional_scale_manager_v1 is offered
  bool changed = false;  // an output came, went or took another mode
};

void OnGeometry(void* data, wl_output* /*output*/, int32_t /*x*/, int32_t /*y*/,
                int32_t /*width_mm*/, int32_t /*height_mm*/, int32_t /*subpixel*/,
                const char* /*make*/, const char* /*model*/, int32_t transform) {
  // 90 and 270 degrees, flipped or not.
  static_cast<Output*>(data)->turned = (transform % 2) == 1;
}

void OnMode(void* data, wl_output* /*output*/, uint32_t flags, int32_t width, int32_t height,
            int32_t /*refresh*/) {
  // A compositor may list modes that are not in use; they are ignored.
  if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Output*>(data)->mode.pixels = {width, height};
}

void OnDone(void* data, wl_output* /*output*/) {
  auto* output = static_cast<Output*>(data);
  const WaylandOutputMode current = output->Current();
  // A done event also closes updates of scale or position, which leave name and pixels equal and
  // must not count as a change. A new output differs from its empty announced state, so its first
  // done event counts.
  if (current.name == output->announced.name && current.pixels == output->announced.pixels) return;
  output->announced = current;
  output->registry->changed = true;
}

void OnScale(void* /*data*/, wl_output* /*output*/, int32_t /*factor*/) {}

void OnName(void* data, wl_output* /*output*/, const char* name) {
  static_cast<Output*>(data)->mode.name = name;
}

void OnDescription(void* /*data*/, wl_output* /*output*/, const char* /*description*/) {}

constexpr wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone,
                                                OnScale,    OnName, OnDescription};

void OnGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface,
              uint32_t version) {
  auto* found = static_cast<Registry*>(data);
  // The manager is only noted, never bound: its presence is the whole answer.
  if (std::strcmp(interface, "wp_fractional_scale_manager_v1") == 0) found->fractional_scale = true;
  // Version 4 is the first that tells the output's name, which is how Qt names the screen.
  if (std::strcmp(interface, wl_output_interface.name) != 0 || version < 4) return;
  auto output = std::make_unique<Output>();
  output->registry = found;
  output->global = id;
  output->proxy = static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, 4));
  wl_output_add_listener(output->proxy, &kOutputListener, output.get());
  found->outputs.push_back(std::move(output));
}

void OnGlobalRemove(void* data, wl_registry* /*registry*/, uint32_t id) {
  auto& outputs = static_cast<Registry*>(data)->outputs;
  for (auto it = outputs.begin(); it != outputs.end(); ++it) {
    if ((*it)->global != id) continue;
    // Released before the erase frees the Output that its listener points to.
    wl_output_release((*it)->proxy);
    outputs.erase(it);
    // No done event follows a removal, so the change is marked here.
    static_cast<Registry*>(data)->changed = true;
    return;
  }
}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
}  // namespace

// A connection of our own with every output bound, as the compositor announces them.
struct WaylandOutputConnection {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  Registry found;

  WaylandOutputConnection() {
    // A null name makes libwayland choose the display from the environment. On failure display
    // stays null, found stays empty and the destructor has nothing to undo.
    display = wl_display_connect(nullptr);
    if (display == nullptr) return;
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &found);
    // The first round trip announces the outputs, the second brings their events.
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    // The initial announcements set the flag too; cleared, it reports only what happens later.
    found.changed = false;
  }
  ~WaylandOutputConnection() {
    if (display == nullptr) return;
    for (const auto& output : found.outputs) wl_output_release(output->proxy);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
  }
  WaylandOutputConnection(const WaylandOutputConnection&) = delete;
  WaylandOutputConnection& operator=(const WaylandOutputConnection&) = delete;
};

std::vector<WaylandOutputMode> ReadWaylandOutputModes() {
  const WaylandOutputConnection connection;
  std::vector<WaylandOutputMode> modes;
  // An output whose mode never arrived is listed with an invalid size, so users must test isEmpty
  // before they calculate with it.
  for (const auto& output : connection.found.outputs) modes.push_back(output->Current());
  return modes;
}

bool CompositorOffersFractionalScale() {
  return WaylandOutputConnection().found.fractional_scale;
}

std::optional<QSize> WaylandOutputPixels(const QScreen& screen) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return std::nullopt;
  const std::string name = screen.name().toStdString();
  for (const WaylandOutputMode& output : ReadWaylandOutputModes()) {
    if (output.name == name && !output.pixels.isEmpty()) return output.pixels;
  }
  return std::nullopt;
}

WaylandOutputWatch::WaylandOutputWatch()
    : connection_(std::make_unique<WaylandOutputConnection>()) {
  // Without a connection there is no notifier, so Read never runs and no signal comes.
  if (connection_->display == nullptr) return;
  notifier_ =
      new QSocketNotifier(wl_display_get_fd(connection_->display), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &WaylandOutputWatch::Read);
}

WaylandOutputWatch::~WaylandOutputWatch() = default;

// Runs when the socket is readable. Preparing a read succeeds only on an empty queue, so waiting
// events are dispatched first.
void WaylandOutputWatch::Read() {
  wl_display* display = connection_->display;
  while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
  wl_display_flush(display);
  // Reads what the socket holds, without waiting for more.
  if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
    // A closed socket stays readable and would wake the event loop without end.
    notifier_->setEnabled(false);  // the compositor is gone; Qt says so itself
    return;
  }
  if (!connection_->found.changed) return;
  // Cleared before the signal, so that a change noted while the slots run is not lost. Several
  // changes in one read give one signal.
  connection_->found.changed = false;
  emit Changed();
}
