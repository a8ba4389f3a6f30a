#pragma once

#include <optional>
#include <string>

#include "key_commands.h"
#include "pixel_buffer.h"

// What a back end reports of its window, already in the core's terms, from the event loop.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The picture's size in pixels and the screen's density (a multiple of 96 dots per inch):
  // once before the window is first shown, and again whenever either changes.
  virtual void PictureChanged(PixelSize pixels, double scale) = 0;
  // Where the window system will not show the picture pixel for pixel (a scale that resamples
  // it), the core's notice that says so; nothing where it is exact. After PictureChanged.
  virtual void NoticeChanged(const std::optional<std::string>& notice) = 0;
  // The window is on screen for the first time.
  virtual void Shown() = 0;
  // The window system lost these pixels (uncovered, or painted black): they are to be shown again.
  virtual void Exposed(const PixelRect& area) = 0;
  virtual void Key(const KeyStroke& stroke) = 0;
  // A click anywhere in the window, at this pixel of the picture.
  virtual void Click(PixelPoint at) = 0;
  // The window system or the user asked the window to close.
  virtual void CloseRequested() = 0;
  // The window system can no longer serve the window (the connection is gone, the keyboard
  // cannot be read): the program ends with this one line.
  virtual void WindowSystemFailed(const std::string& reason) = 0;

 protected:
  WindowEvents() = default;
  WindowEvents(const WindowEvents&) = default;
  WindowEvents& operator=(const WindowEvents&) = default;
};
