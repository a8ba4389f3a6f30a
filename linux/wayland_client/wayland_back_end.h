#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "event_loop.h"
#include "shm_presenter.h"
#include "surface_plan.h"
#include "wayland_keyboard.h"
#include "wayland_output_list.h"
#include "window_back_end.h"

struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;
struct xdg_activation_token_v1;
struct xdg_activation_v1;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zxdg_output_manager_v1;

// The Wayland back end on libwayland-client: one connection and one registry for the run, the
// outputs learnt from it as their events come, one xdg-shell window full screen, its picture in
// shared memory at the output's own pixels (the fractional scale, else xdg-output's logical
// size, through the viewport), keys through libxkbcommon, and xdg-activation for the keyboard.
class WaylandBackEnd final : public WindowBackEnd {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names and learns its outputs. Otherwise the
  // reason, in one line.
  static std::variant<std::unique_ptr<WaylandBackEnd>, std::string> Connect(EventLoop& loop);
  ~WaylandBackEnd() override;

  std::vector<Monitor> Monitors() override { return outputs_.Monitors(); }
  // The compositor places a new window itself.
  std::optional<std::size_t> DefaultMonitor() override { return std::nullopt; }
  bool Open(std::optional<std::size_t> monitor, WindowEvents& events) override;
  // A surface shows nothing until its first buffer.
  bool BlackUntilPresented() const override { return false; }
  void Present(const std::vector<PixelRect>& areas, const Session& session) override;

  // Why Open failed, in one line.
  const std::string& OpenFailure() const override { return open_failure_; }

 private:
  // The protocols' listeners, which call the handlers below.
  friend struct WaylandListeners;
  WaylandBackEnd(EventLoop& loop, wl_display* display);
  void OnGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
  void OnGlobalRemove(std::uint32_t name);
  void OnSeatCapabilities(std::uint32_t capabilities);
  void OnConfigure(std::uint32_t serial);
  void OnEnter(wl_output* output);
  void OnLeave(wl_output* output);
  void ReadEvents();
  bool Idle();
  void Lose(const std::string& reason);
  void Replan();
  void Activate();

  EventLoop& loop_;
  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
  zxdg_output_manager_v1* xdg_output_manager_ = nullptr;
  xdg_activation_v1* activation_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::uint32_t seat_name_ = 0;
  WaylandOutputList outputs_;

  WindowEvents* events_ = nullptr;
  wl_surface* surface_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  xdg_activation_token_v1* token_ = nullptr;
  std::unique_ptr<ShmPresenter> presenter_;
  std::unique_ptr<WaylandKeyboard> keyboard_;
  wl_pointer* pointer_ = nullptr;
  std::pair<double, double> pointer_at_;  // in the surface's points

  wl_output* chosen_ = nullptr;      // --screen's
  std::vector<wl_output*> entered_;  // the outputs the surface is on, the latest last
  PixelSize configured_size_;        // the toplevel's configure, applied with its serial
  PixelSize pending_size_;
  std::optional<int> preferred_scale_;  // in 120ths
  bool configured_ = false;
  // A configure acknowledged but not yet followed by a commit, which is what applies it.
  bool ack_uncommitted_ = false;
  bool replan_ = false;
  std::optional<SurfacePlan> plan_;
  bool activation_asked_ = false;
  bool lost_ = false;
  std::string open_failure_;
};
