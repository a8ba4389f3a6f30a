#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "monitor_choice.h"
#include "pixel_buffer.h"
#include "window_events.h"

class Session;

// One window system (X11 today): its monitors and the one full-screen window on it. The front end
// owns the session and the event loop; a back end connects itself to the loop, reports its
// window's events through WindowEvents and shows the session's picture where it is told to.
class WindowBackEnd {
 public:
  virtual ~WindowBackEnd() = default;
  WindowBackEnd(const WindowBackEnd&) = delete;
  WindowBackEnd& operator=(const WindowBackEnd&) = delete;

  // The monitors in the order the user chooses them by number.
  virtual std::vector<Monitor> Monitors() = 0;
  // Where a window goes without --screen (the monitor under the pointer on X11); nothing leaves
  // it to the window system.
  virtual std::optional<std::size_t> DefaultMonitor() = 0;
  // Opens the window without a title bar over the whole monitor (nothing: the window system's
  // choice), black, and asks for the keyboard. False, with the reason, when no window can be had.
  virtual bool Open(std::optional<std::size_t> monitor, WindowEvents& events) = 0;
  // Why Open failed, in one line; empty where the back end has nothing to add.
  virtual const std::string& OpenFailure() const = 0;
  // Whether the window system shows the window black before anything is presented, so that a
  // black picture needs only its text sent.
  virtual bool BlackUntilPresented() const = 0;
  // Shows these areas of the session's picture: the patterns as the back end likes best
  // (Session::RenderPatterns), and Session::TextAreas as Session::Render's pixels.
  virtual void Present(const std::vector<PixelRect>& areas, const Session& session) = 0;

 protected:
  WindowBackEnd() = default;
};
