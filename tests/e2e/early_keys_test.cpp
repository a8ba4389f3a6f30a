// Keys pressed the moment the window is on screen, before the program can have read the
// keyboard's keymap: none is lost, and they act in the order they were pressed.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "vistrel_on_xvfb.h"
// After the harness's Qt headers, which Xlib's macros (Bool, Status) would break.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// A pixel of the root window as 0xRRGGBB.
unsigned long PixelAt(Display* d, int x, int y) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0xFFFFFF;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFUL;
  XDestroyImage(image);
  return pixel;
}

void Tap(Display* d, KeySym sym, bool shifted) {
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(d, shift, False, CurrentTime);
}

// Bars on, bars off (Shift held), the first colour: kept and in order, they leave the screen in
// that one colour. A lost key leaves it black or barred; so do the first two swapped.
TEST(EarlyKeys, PressedAsTheWindowAppearsActInOrder) {
  VistrelOnXvfb v(XvfbOptions::Screen(1024, 768));
  const std::unique_ptr<Display, DisplayCloser> d(XOpenDisplay(v.x.Display().c_str()));
  ASSERT_TRUE(d);
  v.app = v.x.Launch(VISTREL_BINARY);
  // The white root turns black when the window is mapped: the keys go at once, polled one pixel
  // at a time so that they come well before the keymap can have been read.
  const Clock::time_point deadline = Clock::now() + kStartTimeout;
  while (PixelAt(d.get(), 100, 100) != 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_EQ(PixelAt(d.get(), 100, 100), 0UL) << "the window did not appear";
  Tap(d.get(), XK_5, false);
  Tap(d.get(), XK_5, true);
  Tap(d.get(), XK_6, false);
  XFlush(d.get());

  const auto coloured =
      v.x.CaptureUntil([](const QImage& s) { return AllOneColour(s, kColourOne); }, kStepTimeout);
  EXPECT_TRUE(coloured.met) << SaveScreenshot(coloured.image, "early-keys");
  EXPECT_TRUE(v.app->Running());
}

}  // namespace
}  // namespace e2e
