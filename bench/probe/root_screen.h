/*
 * Takes pixels from the root window and injects key events over one X connection, which the object
 * opens and closes itself. The Wait methods build on Pixel and Row: they read, compare and sleep
 * briefly until a condition holds or the limit runs out. To time a key, take the old pixels first,
 * note the time, send the key, then wait for a change from those pixels. Colours are cut to their
 * low 24 bits throughout, so values passed in for comparison must have nothing above them.
 */
#pragma once

// The screen as the probes read and drive it: pixels of the root window by XGetImage, keys by
// XTest, on a connection of its own.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "probe_process.h"

class RootScreen {
 public:
  explicit RootScreen(const std::string& name) : dpy_(XOpenDisplay(name.c_str())) {
    if (!dpy_) throw std::runtime_error("cannot open display " + name);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor)) {
      throw std::runtime_error("no XTest on " + name);
    }
    root_ = DefaultRootWindow(dpy_);
  }
  ~RootScreen() { XCloseDisplay(dpy_); }
  // Copying is ruled out because two objects would close the same connection.
  RootScreen(const RootScreen&) = delete;
  RootScreen& operator=(const RootScreen&) = delete;

  unsigned long Pixel(int x, int y) {
    // The point must lie inside the root window; the server answers an area outside it with a
    // BadMatch error. The same goes for Area and Row.
    XImage* image = XGetImage(dpy_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("XGetImage failed");
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFUL;
    XDestroyImage(image);
    return pixel;
  }

  // The area's pixels as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> Area(int x, int y, int width, int height) {
    XImage* image = XGetImage(dpy_, root_, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("XGetImage failed");
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    // In this layout a little-endian machine can read each pixel straight from memory as a 32-bit
    // word, which spares a full-screen grab one XGetPixel call per pixel.
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                       image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                       image->byte_order == LSBFirst;
    for (int row = 0; row < height; ++row) {
      auto* out = pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
      if (plain) {
        // Rows start bytes_per_line apart, which may include padding beyond the width, so the step
        // is not computed from width.
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
        for (int i = 0; i < width; ++i) out[i] = in[i] & 0xFFFFFFU;
      } else {
        // XGetPixel copes with other pixel sizes and byte orders, at the cost of a call for each
        // pixel.
        for (int i = 0; i < width; ++i)
          out[i] = static_cast<std::uint32_t>(XGetPixel(image, i, row) & 0xFFFFFFUL);
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  // One row of pixels from x to x + width.
  std::vector<unsigned long> Row(int x, int y, int width) {
    XImage* image =
        XGetImage(dpy_, root_, x, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("XGetImage failed");
    std::vector<unsigned long> row(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
      row[static_cast<std::size_t>(i)] = XGetPixel(image, i, 0) & 0xFFFFFFUL;
    XDestroyImage(image);
    return row;
  }

  // Polls until any pixel of the row differs from `from`.
  std::optional<ProbeClock::time_point> WaitRowChange(int x, int y,
                                                      const std::vector<unsigned long>& from,
                                                      ProbeClock::duration limit) {
    const auto deadline = ProbeClock::now() + limit;
    while (ProbeClock::now() < deadline) {
      // The length of `from` sets how much is read, so it must come from Row with the same x and
      // y. The time is taken after the read, so it includes the round trip to the server.
      if (Row(x, y, static_cast<int>(from.size())) != from) return ProbeClock::now();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return std::nullopt;
  }

  // Polls until the row holds a red pixel of the hint's text.
  std::optional<ProbeClock::time_point> WaitRed(int y, int width, ProbeClock::duration limit) {
    const auto deadline = ProbeClock::now() + limit;
    while (ProbeClock::now() < deadline) {
      for (const unsigned long p : Row(0, y, width)) {
        // Red must be at least half strength, while green and blue are compared as one number in
        // which green weighs most. 0xC01020 passes, with 0xC0 and 0x1020; white fails because
        // 0xFFFF is too large.
        if ((p >> 16) >= 0x80 && (p & 0xFFFF) < 0x4040) return ProbeClock::now();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::nullopt;
  }

  // Polls until the pixel differs from `from`; the time of the change, or nothing at the deadline.
  std::optional<ProbeClock::time_point> WaitChange(int x, int y, unsigned long from,
                                                   ProbeClock::duration limit) {
    const auto deadline = ProbeClock::now() + limit;
    while (ProbeClock::now() < deadline) {
      if (Pixel(x, y) != from) return ProbeClock::now();
      // Bounds how finely a change can be timed, while leaving the processor to the program and
      // server between reads.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return std::nullopt;
  }

  bool WaitFor(int x, int y, unsigned long value, ProbeClock::duration limit) {
    const auto deadline = ProbeClock::now() + limit;
    // The deadline is checked before each read, so a zero limit returns false without looking at
    // the screen.
    while (ProbeClock::now() < deadline) {
      if (Pixel(x, y) == value) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Gives 0 when no key on the current layout produces the symbol.
  KeyCode Code(KeySym sym) { return XKeysymToKeycode(dpy_, sym); }
  // Whether the key that types `sym` needs Shift for it ("+" on a US layout).
  bool NeedsShift(KeySym sym) { return XkbKeycodeToKeysym(dpy_, Code(sym), 0, 0) != sym; }
  void Key(KeyCode code, bool down) {
    XTestFakeKeyEvent(dpy_, code, down ? True : False, CurrentTime);
    // Sends the event now; otherwise it could sit in Xlib's output buffer until a later request.
    XFlush(dpy_);
  }
  // Shift is not pressed here, so a symbol for which NeedsShift is true has to be sent through
  // Key, with Shift held around it.
  void Tap(KeySym sym) {
    Key(Code(sym), true);
    Key(Code(sym), false);
  }

 private:
  Display* dpy_;
  Window root_;
};
