#include "wayland_outputs.h"

#include <wayland-client.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <memory>

#if VISTREL_XDG_OUTPUT
#include "xdg-output-unstable-v1-client.h"
#endif

namespace {
struct Registry;

struct Output {
  Registry* registry = nullptr;
  uint32_t global = 0;
  wl_output* proxy = nullptr;
  WaylandOutputMode mode;
  std::string xdg_name;  // where wl_output is older than version 4 (mutter 43)
  bool turned = false;
  WaylandOutputMode announced;  // as of the last done event
#if VISTREL_XDG_OUTPUT
  zxdg_output_v1* xdg = nullptr;
#endif

  WaylandOutputMode Current() const {
    WaylandOutputMode current = mode;
    if (current.name.empty()) current.name = xdg_name;
    if (turned) current.pixels.transpose();
    return current;
  }
};

struct Registry {
  std::vector<std::unique_ptr<Output>> outputs;
  bool fractional_scale = false;  // wp_fractional_scale_manager_v1 is offered
  bool changed = false;  // an output came, went or took another mode
#if VISTREL_XDG_OUTPUT
  zxdg_output_manager_v1* xdg_manager = nullptr;
#endif
};

void OnGeometry(void* data, wl_output* /*output*/, int32_t /*x*/, int32_t /*y*/,
                int32_t /*width_mm*/, int32_t /*height_mm*/, int32_t /*subpixel*/,
                const char* /*make*/, const char* /*model*/, int32_t transform) {
  // 90 and 270 degrees, flipped or not.
  static_cast<Output*>(data)->turned = (transform % 2) == 1;
}

void OnMode(void* data, wl_output* /*output*/, uint32_t flags, int32_t width, int32_t height,
            int32_t /*refresh*/) {
  if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Output*>(data)->mode.pixels = {width, height};
}

void OnDone(void* data, wl_output* /*output*/) {
  auto* output = static_cast<Output*>(data);
  const WaylandOutputMode current = output->Current();
  if (current.name == output->announced.name && current.pixels == output->announced.pixels &&
      current.logical == output->announced.logical) {
    return;
  }
  output->announced = current;
  output->registry->changed = true;
}

void OnScale(void* data, wl_output* /*output*/, int32_t factor) {
  static_cast<Output*>(data)->mode.whole_scale = factor;
}

void OnName(void* data, wl_output* /*output*/, const char* name) {
  static_cast<Output*>(data)->mode.name = name;
}

void OnDescription(void* /*data*/, wl_output* /*output*/, const char* /*description*/) {}

constexpr wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone,
                                                OnScale,    OnName, OnDescription};

#if VISTREL_XDG_OUTPUT
void OnLogicalPosition(void* /*data*/, zxdg_output_v1* /*xdg*/, int32_t /*x*/, int32_t /*y*/) {}

void OnLogicalSize(void* data, zxdg_output_v1* /*xdg*/, int32_t width, int32_t height) {
  static_cast<Output*>(data)->mode.logical = {width, height};
}

void OnXdgDone(void* /*data*/, zxdg_output_v1* /*xdg*/) {}

void OnXdgName(void* data, zxdg_output_v1* /*xdg*/, const char* name) {
  static_cast<Output*>(data)->xdg_name = name;
}

void OnXdgDescription(void* /*data*/, zxdg_output_v1* /*xdg*/, const char* /*description*/) {}

constexpr zxdg_output_v1_listener kXdgOutputListener = {
    OnLogicalPosition, OnLogicalSize, OnXdgDone, OnXdgName, OnXdgDescription};

void ListenToXdgOutput(Registry& found, Output& output) {
  if (found.xdg_manager == nullptr || output.xdg != nullptr) return;
  output.xdg = zxdg_output_manager_v1_get_xdg_output(found.xdg_manager, output.proxy);
  zxdg_output_v1_add_listener(output.xdg, &kXdgOutputListener, &output);
}
#endif

void OnGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface,
              uint32_t version) {
  auto* found = static_cast<Registry*>(data);
  if (std::strcmp(interface, "wp_fractional_scale_manager_v1") == 0) found->fractional_scale = true;
#if VISTREL_XDG_OUTPUT
  // Version 2 is the first that tells the output's name, and the logical size is the desktop's.
  if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && version >= 2) {
    found->xdg_manager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
        registry, id, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 3)));
    for (const auto& output : found->outputs) ListenToXdgOutput(*found, *output);
    return;
  }
#endif
  // Version 2 is the first with the done event. Qt names a screen by the output's own name from
  // version 4 on, by its xdg-output name before (mutter 43 offers version 3).
  if (std::strcmp(interface, wl_output_interface.name) != 0 || version < 2) return;
  auto output = std::make_unique<Output>();
  output->registry = found;
  output->global = id;
  output->proxy = static_cast<wl_output*>(
      wl_registry_bind(registry, id, &wl_output_interface, std::min<uint32_t>(version, 4)));
  wl_output_add_listener(output->proxy, &kOutputListener, output.get());
#if VISTREL_XDG_OUTPUT
  ListenToXdgOutput(*found, *output);
#endif
  found->outputs.push_back(std::move(output));
}

void ReleaseOutput(Output& output) {
#if VISTREL_XDG_OUTPUT
  if (output.xdg != nullptr) zxdg_output_v1_destroy(output.xdg);
#endif
  if (wl_output_get_version(output.proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output.proxy);
  } else {
    wl_output_destroy(output.proxy);
  }
}

void OnGlobalRemove(void* data, wl_registry* /*registry*/, uint32_t id) {
  auto& outputs = static_cast<Registry*>(data)->outputs;
  for (auto it = outputs.begin(); it != outputs.end(); ++it) {
    if ((*it)->global != id) continue;
    ReleaseOutput(**it);
    outputs.erase(it);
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
    display = wl_display_connect(nullptr);
    if (display == nullptr) return;
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &found);
    // The first round trip announces the outputs, the second brings their events (xdg-output's
    // included, asked for in the first).
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    found.changed = false;
  }
  ~WaylandOutputConnection() {
    if (display == nullptr) return;
    for (const auto& output : found.outputs) ReleaseOutput(*output);
#if VISTREL_XDG_OUTPUT
    if (found.xdg_manager != nullptr) zxdg_output_manager_v1_destroy(found.xdg_manager);
#endif
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
  }
  WaylandOutputConnection(const WaylandOutputConnection&) = delete;
  WaylandOutputConnection& operator=(const WaylandOutputConnection&) = delete;
};

std::vector<WaylandOutputMode> ReadWaylandOutputModes() {
  const WaylandOutputConnection connection;
  std::vector<WaylandOutputMode> modes;
  for (const auto& output : connection.found.outputs) modes.push_back(output->Current());
  return modes;
}

bool CompositorOffersFractionalScale() {
  return WaylandOutputConnection().found.fractional_scale;
}

std::optional<WaylandOutputMode> WaylandOutputOf(const QScreen& screen) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return std::nullopt;
  const std::string name = screen.name().toStdString();
  for (const WaylandOutputMode& output : ReadWaylandOutputModes()) {
    if (output.name == name && !output.pixels.isEmpty()) return output;
  }
  return std::nullopt;
}

std::optional<QSize> WaylandOutputPixels(const QScreen& screen) {
  const std::optional<WaylandOutputMode> output = WaylandOutputOf(screen);
  if (!output) return std::nullopt;
  return output->pixels;
}

WaylandOutputWatch::WaylandOutputWatch()
    : connection_(std::make_unique<WaylandOutputConnection>()) {
  if (connection_->display == nullptr) return;
  notifier_ =
      new QSocketNotifier(wl_display_get_fd(connection_->display), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &WaylandOutputWatch::Read);
}

WaylandOutputWatch::~WaylandOutputWatch() = default;

void WaylandOutputWatch::Read() {
  wl_display* display = connection_->display;
  while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
  wl_display_flush(display);
  // Reads what the socket holds, without waiting for more.
  if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
    notifier_->setEnabled(false);  // the compositor is gone; Qt says so itself
    return;
  }
  if (!connection_->found.changed) return;
  connection_->found.changed = false;
  emit Changed();
}
