/*
 * Binds the compositor's outputs and keeps one record for each, which the listeners fill through
 * their user-data pointer as events arrive. Single events only store values; the done events then
 * call on_change_, so a reader is told after a batch and not in the middle of one. Monitors, Proxy
 * and Facts work out their answers from the records on each call. Monitors and Proxy share the
 * numbering that Known gives, so an index from one fits the other while the records stay
 * unchanged.
 */
#include "wayland_output_list.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "xdg-output-unstable-v1-client.h"

// Its address is the user data of both listeners, so a record must stay where it was allocated
// until its proxies are gone; the list holds it by unique_ptr for that.
struct WaylandOutputList::Output {
  WaylandOutputList* list = nullptr;
  std::uint32_t global = 0;
  wl_output* proxy = nullptr;
  zxdg_output_v1* xdg = nullptr;
  std::string name;      // wl_output version 4
  std::string xdg_name;  // where wl_output is older (mutter 43 offers version 3)
  PixelSize mode;        // as the output's hardware has it, not turned
  bool turned = false;
  int whole_scale = 1;
  PixelPoint position;  // wl_output's, where xdg-output does not say
  PixelSize logical;
  std::optional<PixelPoint> logical_position;

  // Nested in the list, it may run the list's own handler.
  void Changed() const { list->on_change_(); }
  std::string Name() const { return name.empty() ? xdg_name : name; }
  // A 1920x1080 mode on a turned output reads 1080x1920.
  PixelSize Pixels() const { return turned ? PixelSize{mode.height, mode.width} : mode; }
};

namespace {
using Output = WaylandOutputList::Output;

// Odd transforms are quarter turns: 3 (270 degrees) sets turned, 2 (180 degrees) clears it.
void OnGeometry(void* data, wl_output* /*output*/, int32_t x, int32_t y, int32_t /*width_mm*/,
                int32_t /*height_mm*/, int32_t /*subpixel*/, const char* /*make*/,
                const char* /*model*/, int32_t transform) {
  auto* output = static_cast<Output*>(data);
  output->position = {x, y};
  // 90 and 270 degrees, flipped or not.
  output->turned = (transform % 2) == 1;
}

void OnMode(void* data, wl_output* /*output*/, uint32_t flags, int32_t width, int32_t height,
            int32_t /*refresh*/) {
  // A compositor may also announce modes that are not in use; only the one flagged current counts.
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) static_cast<Output*>(data)->mode = {width, height};
}

void OnScale(void* data, wl_output* /*output*/, int32_t factor) {
  static_cast<Output*>(data)->whole_scale = factor;
}

void OnName(void* data, wl_output* /*output*/, const char* name) {
  static_cast<Output*>(data)->name = name;
}

void OnDescription(void* /*data*/, wl_output* /*output*/, const char* /*description*/) {}

void OnLogicalPosition(void* data, zxdg_output_v1* /*xdg*/, int32_t x, int32_t y) {
  static_cast<Output*>(data)->logical_position = PixelPoint{x, y};
}

void OnLogicalSize(void* data, zxdg_output_v1* /*xdg*/, int32_t width, int32_t height) {
  static_cast<Output*>(data)->logical = {width, height};
}

void OnXdgName(void* data, zxdg_output_v1* /*xdg*/, const char* name) {
  static_cast<Output*>(data)->xdg_name = name;
}

void OnXdgDescription(void* /*data*/, zxdg_output_v1* /*xdg*/, const char* /*description*/) {}

// The xdg-output object was made from the wl_output, so it goes first. The release request exists
// from version 3; a version 2 proxy can only be destroyed on the client's side.
void Release(Output& output) {
  if (output.xdg != nullptr) zxdg_output_v1_destroy(output.xdg);
  if (wl_output_get_version(output.proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output.proxy);
  } else {
    wl_output_destroy(output.proxy);
  }
}
}  // namespace

namespace {
// Every setting of one output ends in wl_output's done; before version 3 xdg-output ends its own
// with a done of its own as well.
void OnDone(void* data, wl_output* /*output*/) { static_cast<Output*>(data)->Changed(); }

void OnXdgDone(void* data, zxdg_output_v1* xdg) {
  if (zxdg_output_v1_get_version(xdg) < 3) static_cast<Output*>(data)->Changed();
}

// The entries stand in the protocol's event order, by which libwayland dispatches; swapping two
// would hand events to the wrong handler.
constexpr wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone,
                                                OnScale,    OnName, OnDescription};
constexpr zxdg_output_v1_listener kXdgOutputListener = {OnLogicalPosition, OnLogicalSize, OnXdgDone,
                                                        OnXdgName, OnXdgDescription};
}  // namespace

WaylandOutputList::WaylandOutputList(std::function<void()> on_change)
    : on_change_(std::move(on_change)) {}

WaylandOutputList::~WaylandOutputList() { Clear(); }

void WaylandOutputList::Clear() {
  for (const auto& output : outputs_) Release(*output);
  outputs_.clear();
}

// Outputs may be announced before the manager or after it: this loop serves the earlier ones, Add
// the later ones.
void WaylandOutputList::SetXdgManager(zxdg_output_manager_v1* manager) {
  xdg_manager_ = manager;
  for (const auto& output : outputs_) Listen(*output);
}

void WaylandOutputList::Listen(Output& output) {
  // An output that already has its xdg-output keeps it, so a repeated call adds no second
  // listener.
  if (xdg_manager_ == nullptr || output.xdg != nullptr) return;
  output.xdg = zxdg_output_manager_v1_get_xdg_output(xdg_manager_, output.proxy);
  zxdg_output_v1_add_listener(output.xdg, &kXdgOutputListener, &output);
}

void WaylandOutputList::Add(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
  if (version < 2) return;
  auto output = std::make_unique<Output>();
  output->list = this;
  output->global = name;
  // The listener has handlers up to the events of version 4, so an offer of 6 is bound as 4, while
  // 3 stays 3.
  output->proxy = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
  wl_output_add_listener(output->proxy, &kOutputListener, output.get());
  Listen(*output);
  outputs_.push_back(std::move(output));
}

bool WaylandOutputList::Remove(std::uint32_t name) {
  const auto it = std::find_if(outputs_.begin(), outputs_.end(),
                               [name](const auto& output) { return output->global == name; });
  if (it == outputs_.end()) return false;
  Release(**it);
  // Erased before on_change_ runs, so a handler that reads the list no longer finds this output.
  outputs_.erase(it);
  on_change_();
  return true;
}

// The pointers are borrowed from the list and hold only until Remove or Clear drops their output.
std::vector<const WaylandOutputList::Output*> WaylandOutputList::Known() const {
  std::vector<const Output*> known;
  for (const auto& output : outputs_) {
    if (output->mode.width > 0 && output->mode.height > 0) known.push_back(output.get());
  }
  return known;
}

std::vector<Monitor> WaylandOutputList::Monitors() const {
  std::vector<Monitor> monitors;
  for (const Output* output : Known()) {
    Monitor monitor;
    monitor.name = output->Name();
    monitor.pixels = output->Pixels();
    monitor.position = output->logical_position.value_or(output->position);
    // The desktop's own scale, 1.5 where the whole scale says 2.
    monitor.scale = output->logical.width > 0
                        ? std::round(100.0 * monitor.pixels.width / output->logical.width) / 100.0
                        : output->whole_scale;
    monitors.push_back(std::move(monitor));
  }
  return monitors;
}

wl_output* WaylandOutputList::Proxy(std::size_t monitor) const {
  const std::vector<const Output*> known = Known();
  return monitor < known.size() ? known[monitor]->proxy : nullptr;
}

bool WaylandOutputList::Has(wl_output* proxy) const {
  return std::any_of(outputs_.begin(), outputs_.end(),
                     [proxy](const auto& output) { return output->proxy == proxy; });
}

// Searches the outputs without a mode too, unlike Monitors.
std::optional<OutputFacts> WaylandOutputList::Facts(wl_output* proxy) const {
  for (const auto& output : outputs_) {
    if (output->proxy != proxy) continue;
    return OutputFacts{output->Pixels(), output->logical, output->whole_scale};
  }
  return std::nullopt;
}
