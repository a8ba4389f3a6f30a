#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "event_loop.h"
#include "window_back_end.h"
#include "xcb_keyboard.h"
#include "xcb_rectangle_filler.h"
#include "xcb_text_sender.h"

// The X11 back end on libxcb: RandR's monitors, one black window full screen through EWMH (or,
// where the window manager has no such state, or there is none, an override-redirect window
// placed over the monitor), the keyboard through libxkbcommon, and the picture as fills and text
// strips. Follows the monitor's resolution (RandR) and the desktop's density (Xft.dpi) while it
// runs.
class XcbBackEnd final : public WindowBackEnd {
 public:
  // Connects to the display DISPLAY names. Otherwise the reason, in one line: the server's own
  // where it gave one.
  static std::variant<std::unique_ptr<XcbBackEnd>, std::string> Connect(EventLoop& loop);
  ~XcbBackEnd() override;

  std::vector<Monitor> Monitors() override { return monitors_; }
  std::optional<std::size_t> DefaultMonitor() override;
  bool Open(std::optional<std::size_t> monitor, WindowEvents& events) override;
  bool BlackUntilPresented() const override { return true; }
  void Present(const std::vector<PixelRect>& areas, const Session& session) override;

  // Why Open failed, in one line.
  const std::string& OpenFailure() const override { return open_failure_; }

 private:
  enum Atom : std::size_t;
  XcbBackEnd(EventLoop& loop, xcb_connection_t* connection, xcb_screen_t* screen);
  void InternAtoms();
  // The window a property of type WINDOW names, if it holds one.
  std::optional<xcb_window_t> WindowIn(xcb_get_property_cookie_t property);
  bool WindowManagerSupports(xcb_atom_t state) const;
  void SetProperties(const std::string& title);
  xcb_get_property_cookie_t AskDensity();
  std::optional<double> ReadDensity(xcb_get_property_cookie_t resources);
  void ReadEvents();
  bool DispatchQueued();
  void Dispatch(const xcb_generic_event_t& event);
  void OnConfigure(const xcb_configure_notify_event_t& event);
  void OnExpose(const xcb_expose_event_t& event);
  void OnButton(const xcb_button_press_event_t& press);
  void ReadKeyboard();
  void TakeFocus();
  void FollowMonitors();
  void TellPicture();

  EventLoop& loop_;
  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  std::vector<xcb_atom_t> atoms_;
  std::vector<xcb_atom_t> supported_;  // by the window manager (_NET_SUPPORTED)
  std::uint8_t depth_ = 0;
  std::uint8_t randr_event_ = 0;
  bool has_randr_ = false;
  double density_ = 1.0;
  std::vector<Monitor> monitors_;
  std::string monitor_name_;
  // Asked at the start, answered by the time it is read.
  xcb_query_pointer_cookie_t pointer_{};
  bool pointer_asked_ = false;
  unsigned int xkb_use_ = 0;
  // Read once the first frame is out; the presses before it wait here.
  std::unique_ptr<XcbKeyboard> keyboard_;
  std::vector<xcb_generic_event_t> held_;
  WindowEvents* events_ = nullptr;
  xcb_window_t window_ = 0;
  bool ewmh_full_screen_ = false;
  PixelSize size_;
  bool shown_ = false;
  bool skipping_first_exposes_ = false;
  bool lost_ = false;
  std::string open_failure_;
  std::unique_ptr<XcbRectangleFiller> filler_;
  std::unique_ptr<XcbTextSender> text_;
};
