#include "wayland_back_end.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fractional-scale-v1-client.h"
#include "user_texts.h"
#include "viewporter-client.h"
#include "xdg-activation-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {
WaylandBackEnd* Of(void* data) { return static_cast<WaylandBackEnd*>(data); }

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

bool Is(const char* interface, const wl_interface& known) {
  return std::strcmp(interface, known.name) == 0;
}

constexpr const char* kLostReason = "the connection to the Wayland compositor is lost";
}  // namespace

struct WaylandListeners {
  static constexpr wl_registry_listener kRegistry = {
      [](void* data, wl_registry* /*registry*/, uint32_t name, const char* interface,
         uint32_t version) { Of(data)->OnGlobal(name, interface, version); },
      [](void* data, wl_registry* /*registry*/, uint32_t name) { Of(data)->OnGlobalRemove(name); }};

  static constexpr xdg_wm_base_listener kWmBase = {
      [](void* /*data*/, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};

  static constexpr wl_seat_listener kSeat = {
      [](void* data, wl_seat* /*seat*/, uint32_t capabilities) {
        Of(data)->OnSeatCapabilities(capabilities);
      },
      [](void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}};

  // Listeners that newer versions of the protocols lengthen are filled field by field, the
  // events of versions we do not bind left empty.
  static wl_pointer_listener Pointer() {
    wl_pointer_listener listener{};
    // Where the pointer is matters only for a click on the help failure box's button.
    listener.enter = [](void* data, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x,
                        wl_fixed_t y) {
      Of(data)->pointer_at_ = {wl_fixed_to_double(x), wl_fixed_to_double(y)};
    };
    listener.leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {};
    listener.motion = [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
      Of(data)->pointer_at_ = {wl_fixed_to_double(x), wl_fixed_to_double(y)};
    };
    // A button's press anywhere in the window is a click; the rest of the pointer means nothing.
    listener.button = [](void* data, wl_pointer* /*pointer*/, uint32_t /*serial*/,
                         uint32_t /*time*/, uint32_t /*button*/, uint32_t state) {
      WaylandBackEnd* back_end = Of(data);
      if (state == WL_POINTER_BUTTON_STATE_PRESSED && back_end->events_ != nullptr) {
        const PixelPoint at = back_end->plan_
                                  ? PictureAt(*back_end->plan_, back_end->pointer_at_.first,
                                              back_end->pointer_at_.second)
                                  : PixelPoint{};
        back_end->events_->Click(at);
      }
    };
    listener.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
    listener.frame = [](void*, wl_pointer*) {};
    listener.axis_source = [](void*, wl_pointer*, uint32_t) {};
    listener.axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {};
    listener.axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {};
    return listener;
  }

  static wl_surface_listener Surface() {
    wl_surface_listener listener{};
    listener.enter = [](void* data, wl_surface* /*surface*/, wl_output* output) {
      Of(data)->OnEnter(output);
    };
    listener.leave = [](void* data, wl_surface* /*surface*/, wl_output* output) {
      Of(data)->OnLeave(output);
    };
    return listener;
  }

  static xdg_toplevel_listener Toplevel() {
    xdg_toplevel_listener listener{};
    listener.configure = [](void* data, xdg_toplevel* /*toplevel*/, int32_t width, int32_t height,
                            wl_array* /*states*/) {
      Of(data)->pending_size_ = {width, height};
    };
    listener.close = [](void* data, xdg_toplevel* /*toplevel*/) {
      if (Of(data)->events_ != nullptr) Of(data)->events_->CloseRequested();
    };
    return listener;
  }
  static const wl_pointer_listener kPointer;
  static const wl_surface_listener kSurface;
  static const xdg_toplevel_listener kToplevel;

  static constexpr xdg_surface_listener kXdgSurface = {
      [](void* data, xdg_surface* /*surface*/, uint32_t serial) { Of(data)->OnConfigure(serial); }};

  static constexpr wp_fractional_scale_v1_listener kFractionalScale = {
      [](void* data, wp_fractional_scale_v1* /*scale*/, uint32_t scale) {
        Of(data)->preferred_scale_ = static_cast<int>(scale);
        Of(data)->replan_ = true;
      }};

  static constexpr xdg_activation_token_v1_listener kToken = {
      [](void* data, xdg_activation_token_v1* token, const char* issued) {
        WaylandBackEnd* back_end = Of(data);
        xdg_activation_v1_activate(back_end->activation_, issued, back_end->surface_);
        xdg_activation_token_v1_destroy(token);
        back_end->token_ = nullptr;
      }};
};

const wl_pointer_listener WaylandListeners::kPointer = WaylandListeners::Pointer();
const wl_surface_listener WaylandListeners::kSurface = WaylandListeners::Surface();
const xdg_toplevel_listener WaylandListeners::kToplevel = WaylandListeners::Toplevel();

std::variant<std::unique_ptr<WaylandBackEnd>, std::string> WaylandBackEnd::Connect(
    EventLoop& loop) {
  const char* set_name = std::getenv("WAYLAND_DISPLAY");
  const std::string name = set_name != nullptr && *set_name != '\0' ? set_name : "wayland-0";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // libwayland would say so on standard error in a line of its own.
  if (name.front() != '/' && (runtime == nullptr || *runtime == '\0')) {
    return "cannot connect to the Wayland compositor " + name + ": XDG_RUNTIME_DIR is not set";
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    return "cannot connect to the Wayland compositor " + name + ": " + std::strerror(errno);
  }
  std::unique_ptr<WaylandBackEnd> back_end(new WaylandBackEnd(loop, display));
  // The first round trip announces the globals, the second brings the outputs' settings
  // (xdg-output's included, asked for in the first).
  for (int i = 0; i < 2; ++i) {
    if (wl_display_roundtrip(display) < 0) return std::string(kLostReason);
  }
  return back_end;
}

WaylandBackEnd::WaylandBackEnd(EventLoop& loop, wl_display* display)
    : loop_(loop), display_(display), outputs_([this] { replan_ = true; }) {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &WaylandListeners::kRegistry, this);
  loop_.Watch(wl_display_get_fd(display_), [this] { ReadEvents(); });
  loop_.AddIdle([this] { return Idle(); });
}

WaylandBackEnd::~WaylandBackEnd() {
  loop_.Unwatch(wl_display_get_fd(display_));
  keyboard_.reset();
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  presenter_.reset();
  if (token_ != nullptr) xdg_activation_token_v1_destroy(token_);
  if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
  if (xdg_surface_ != nullptr) xdg_surface_destroy(xdg_surface_);
  if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  outputs_.Clear();
  if (activation_ != nullptr) xdg_activation_v1_destroy(activation_);
  if (xdg_output_manager_ != nullptr) zxdg_output_manager_v1_destroy(xdg_output_manager_);
  if (fractional_manager_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractional_manager_);
  if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
  if (wm_base_ != nullptr) xdg_wm_base_destroy(wm_base_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

void WaylandBackEnd::OnGlobal(std::uint32_t name, const char* interface, std::uint32_t version) {
  if (Is(interface, wl_compositor_interface) && version >= 4) {
    // Version 4 is the first whose damage is in the buffer's pixels.
    compositor_ = Bind<wl_compositor>(registry_, name, &wl_compositor_interface, version, 4);
  } else if (Is(interface, wl_shm_interface)) {
    shm_ = Bind<wl_shm>(registry_, name, &wl_shm_interface, version, 1);
  } else if (Is(interface, xdg_wm_base_interface)) {
    wm_base_ = Bind<xdg_wm_base>(registry_, name, &xdg_wm_base_interface, version, 1);
    xdg_wm_base_add_listener(wm_base_, &WaylandListeners::kWmBase, this);
  } else if (Is(interface, wp_viewporter_interface)) {
    viewporter_ = Bind<wp_viewporter>(registry_, name, &wp_viewporter_interface, version, 1);
  } else if (Is(interface, wp_fractional_scale_manager_v1_interface)) {
    fractional_manager_ = Bind<wp_fractional_scale_manager_v1>(
        registry_, name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (Is(interface, zxdg_output_manager_v1_interface) && version >= 2) {
    // Version 2 is the first that names the output.
    xdg_output_manager_ = Bind<zxdg_output_manager_v1>(
        registry_, name, &zxdg_output_manager_v1_interface, version, 3);
    outputs_.SetXdgManager(xdg_output_manager_);
  } else if (Is(interface, xdg_activation_v1_interface)) {
    activation_ =
        Bind<xdg_activation_v1>(registry_, name, &xdg_activation_v1_interface, version, 1);
  } else if (Is(interface, wl_seat_interface) && seat_ == nullptr) {
    // Version 5 brings the keyboard's repeat rate (4) and the pointer's frames.
    seat_ = Bind<wl_seat>(registry_, name, &wl_seat_interface, version, 5);
    seat_name_ = name;
    wl_seat_add_listener(seat_, &WaylandListeners::kSeat, this);
  } else if (Is(interface, wl_output_interface)) {
    outputs_.Add(registry_, name, version);
  }
}

void WaylandBackEnd::OnGlobalRemove(std::uint32_t name) {
  if (name == seat_name_ && seat_ != nullptr) {
    keyboard_.reset();
    if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    wl_seat_destroy(seat_);
    seat_ = nullptr;
    return;
  }
  // An output that goes leaves no pointer to it behind.
  if (!outputs_.Remove(name)) return;
  std::erase_if(entered_, [this](wl_output* output) { return !outputs_.Has(output); });
  if (chosen_ != nullptr && !outputs_.Has(chosen_)) chosen_ = nullptr;
}

void WaylandBackEnd::OnSeatCapabilities(std::uint32_t capabilities) {
  // A keyboard may come and go while the program runs (a virtual one, a docked laptop).
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (keyboard && !keyboard_) {
    keyboard_ = std::make_unique<WaylandKeyboard>(loop_, wl_seat_get_keyboard(seat_),
                                                  [this](const KeyStroke& stroke) {
                                                    if (events_ != nullptr) events_->Key(stroke);
                                                  });
  } else if (!keyboard) {
    keyboard_.reset();
  }
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (pointer && pointer_ == nullptr) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &WaylandListeners::kPointer, this);
  } else if (!pointer && pointer_ != nullptr) {
    wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
  }
}

bool WaylandBackEnd::Open(std::optional<std::size_t> monitor, WindowEvents& events) {
  if (compositor_ == nullptr || shm_ == nullptr || wm_base_ == nullptr) {
    open_failure_ = WindowFailureText() + ": the compositor offers no " +
                    (compositor_ == nullptr ? "wl_compositor 4"
                     : shm_ == nullptr      ? "wl_shm"
                                            : "xdg_wm_base");
    return false;
  }
  events_ = &events;
  if (monitor) chosen_ = outputs_.Proxy(*monitor);
  surface_ = wl_compositor_create_surface(compositor_);
  wl_surface_add_listener(surface_, &WaylandListeners::kSurface, this);
  if (viewporter_ != nullptr) viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
  if (fractional_manager_ != nullptr && viewport_ != nullptr) {
    fractional_ =
        wp_fractional_scale_manager_v1_get_fractional_scale(fractional_manager_, surface_);
    wp_fractional_scale_v1_add_listener(fractional_, &WaylandListeners::kFractionalScale, this);
  }
  presenter_ = std::make_unique<ShmPresenter>(shm_, surface_, viewport_,
                                              [this](const std::string& reason) { Lose(reason); });
  xdg_surface_ = xdg_wm_base_get_xdg_surface(wm_base_, surface_);
  xdg_surface_add_listener(xdg_surface_, &WaylandListeners::kXdgSurface, this);
  toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
  xdg_toplevel_add_listener(toplevel_, &WaylandListeners::kToplevel, this);
  xdg_toplevel_set_title(toplevel_, std::string(kApplicationTitle).c_str());
  xdg_toplevel_set_app_id(toplevel_, "vistrel");
  xdg_toplevel_set_fullscreen(toplevel_, chosen_);
  // The first commit carries no buffer: the compositor answers it with the first configure.
  wl_surface_commit(surface_);
  wl_display_flush(display_);
  return true;
}

void WaylandBackEnd::OnConfigure(std::uint32_t serial) {
  xdg_surface_ack_configure(xdg_surface_, serial);
  ack_uncommitted_ = true;
  configured_size_ = pending_size_;
  configured_ = true;
  replan_ = true;
}

void WaylandBackEnd::OnEnter(wl_output* output) {
  std::erase(entered_, output);
  entered_.push_back(output);
  replan_ = true;
}

void WaylandBackEnd::OnLeave(wl_output* output) {
  std::erase(entered_, output);
  replan_ = true;
}

// Once every event read is handled, so that one change of an output, told in several events,
// is judged once, in full.
void WaylandBackEnd::Replan() {
  if (!configured_ || events_ == nullptr) return;
  SurfaceFacts facts;
  facts.window = configured_size_;
  facts.fractional_scale = preferred_scale_;
  facts.viewporter = viewport_ != nullptr;
  // The output the window is on: of those it entered, the one it is sized for (it may lap over
  // another), else the one asked for, else the latest; before the compositor says, the one asked
  // for, or the only one.
  wl_output* output = chosen_;
  if (!entered_.empty() && std::find(entered_.begin(), entered_.end(), chosen_) == entered_.end()) {
    output = entered_.back();
  }
  for (wl_output* entered : entered_) {
    const std::optional<OutputFacts> on = outputs_.Facts(entered);
    if (on && on->logical == configured_size_ && configured_size_.width > 0) output = entered;
  }
  if (output == nullptr && outputs_.Count() == 1) output = outputs_.Proxy(0);
  if (output != nullptr) facts.output = outputs_.Facts(output);
  if (!facts.output && !plan_ && outputs_.Count() > 1) {
    // The compositor chooses among several: it says which once the window is mapped.
    if (!presenter_->ShowPlaceholder()) Lose("no memory for the window's first pixel");
    return;
  }
  if (plan_ && BetweenSettings(facts)) return;
  const SurfacePlan plan = PlanSurface(facts);
  if (plan.buffer.width <= 0 || plan.buffer.height <= 0) return;
  const bool ack_uncommitted = std::exchange(ack_uncommitted_, false);
  if (plan_ == plan) {
    // Nothing to draw anew, but the compositor waits for the acknowledged state to be committed
    // before it shows the window (sway: until its transaction times out, 200 ms).
    if (ack_uncommitted) {
      wl_surface_commit(surface_);
      wl_display_flush(display_);
    }
    return;
  }
  const bool first = !plan_;
  plan_ = plan;
  presenter_->SetPlan(plan);
  events_->PictureChanged(plan.buffer, plan.scale);
  events_->NoticeChanged(plan.notice);
  // A Wayland window is on screen with its first buffer, which the first plan allows.
  if (first) events_->Shown();
}

void WaylandBackEnd::Present(const std::vector<PixelRect>& areas, const Session& session) {
  if (lost_ || !presenter_) return;
  presenter_->Present(areas, session);
  if (presenter_->Frames() > 0 && !activation_asked_) Activate();
}

// The compositor gives a new window the keyboard only when it likes (sway: on the focused
// output); otherwise it may tell the user that the window wants it.
void WaylandBackEnd::Activate() {
  activation_asked_ = true;
  if (activation_ == nullptr) return;
  if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN"); token != nullptr && *token) {
    // The launcher's token is spent once, and not handed on to the help's browser.
    xdg_activation_v1_activate(activation_, token, surface_);
    unsetenv("XDG_ACTIVATION_TOKEN");
    return;
  }
  // No input event has reached the window yet, so the token carries no serial: it names only
  // the surface that asks.
  token_ = xdg_activation_v1_get_activation_token(activation_);
  xdg_activation_token_v1_add_listener(token_, &WaylandListeners::kToken, this);
  xdg_activation_token_v1_set_surface(token_, surface_);
  xdg_activation_token_v1_commit(token_);
}

void WaylandBackEnd::ReadEvents() {
  if (lost_) return;
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) return Lose(kLostReason);
  }
  if (wl_display_read_events(display_) < 0) return Lose(kLostReason);
  if (wl_display_dispatch_pending(display_) < 0) return Lose(kLostReason);
}

bool WaylandBackEnd::Idle() {
  if (lost_) return false;
  const int dispatched = wl_display_dispatch_pending(display_);
  if (dispatched < 0) {
    Lose(kLostReason);
    return false;
  }
  bool busy = dispatched > 0;
  if (replan_) {
    replan_ = false;
    Replan();
    busy = true;
  }
  // A full socket takes the rest at the next round.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    Lose(kLostReason);
    return false;
  }
  return busy;
}

void WaylandBackEnd::Lose(const std::string& reason) {
  if (lost_) return;
  lost_ = true;
  loop_.Unwatch(wl_display_get_fd(display_));
  if (events_ != nullptr) events_->WindowSystemFailed(reason);
}
