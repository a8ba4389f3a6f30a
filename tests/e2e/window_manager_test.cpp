// Under a window manager on the private X server, which places, frames and focuses windows as
// it likes: the program asks it for full screen where it offers that (EWMH). The whole screen is
// the program's picture from the first frame, with no frame, title or offset, and keys reach it
// without a click.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "rendered_steps.h"

namespace e2e {
namespace {

struct WindowManagerCase {
  std::string name;
  std::vector<std::string> argv;
  bool ewmh;  // names itself on the root and offers _NET_WM_STATE_FULLSCREEN
  ScreenSize size;
};

void PrintTo(const WindowManagerCase& c, std::ostream* out) { *out << c.name; }

const WindowManagerCase kWindowManagerCases[] = {
    {"openbox_1920x1080", {"openbox", "--sm-disable"}, true, {1920, 1080}},
    {"openbox_1023x767", {"openbox", "--sm-disable"}, true, {1023, 767}},
    // Frames and titles every window, Motif's hints or not, and offers no EWMH at all.
    {"twm_1023x767", {"twm"}, false, {1023, 767}},
};

// The grid, the circles over it, the bars over both, the pixel check over all.
const std::vector<Press> kPresses = {{"1", "1"}, {"4", "1,4"}, {"5", "1,4,5"}, {"7", "1,4,5,7"}};

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \n");
  const auto last = text.find_last_not_of(" \n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The window with the keyboard focus as xdotool names it; empty if none.
std::string FocusedWindow(const XvfbSession& x) {
  const CommandResult focus = x.Run({"xdotool", "getwindowfocus"});
  return focus.Ok() ? Trimmed(focus.out) : std::string();
}

std::string PidOf(const XvfbSession& x, const std::string& window) {
  const CommandResult pid = x.Run({"xdotool", "getwindowpid", window});
  return pid.Ok() ? Trimmed(pid.out) : "none (" + Trimmed(pid.err) + ")";
}

// Where the window lies on the screen, frame or not, as "+X+Y WxH".
std::string Geometry(const XvfbSession& x, const std::string& window) {
  const CommandResult info = x.Run({"xwininfo", "-id", window});
  if (!info.Ok()) return "unknown (" + Trimmed(info.err) + ")";
  const auto value = [&](const std::string& label) {
    const auto at = info.out.find(label + ":");
    if (at == std::string::npos) return std::string("?");
    const auto end = info.out.find('\n', at);
    return Trimmed(info.out.substr(at + label.size() + 1, end - at - label.size() - 1));
  };
  return "+" + value("Absolute upper-left X") + "+" + value("Absolute upper-left Y") + " " +
         value("Width") + "x" + value("Height");
}

class UnderWindowManager : public ::testing::TestWithParam<WindowManagerCase> {};

TEST_P(UnderWindowManager, CoversTheScreenTakesKeysWithoutAClickAndQuits) {
  const WindowManagerCase& c = GetParam();
  VistrelOnXvfb v(XvfbOptions::Screen(c.size.width, c.size.height));
  ASSERT_NO_THROW(v.x.StartWindowManager(c.argv, c.ewmh));
  // The road the case is for: the program asks for full screen only where it is offered.
  const CommandResult supported = v.x.Run({"xprop", "-root", "_NET_SUPPORTED"});
  ASSERT_EQ(supported.out.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos, c.ewmh)
      << supported.out;

  // Drawn beforehand: the hint's first showing is short.
  const QImage hint = Rendered(c.size, {"--hint"});
  ASSERT_FALSE(hint.isNull());
  QImage start = v.Start();
  ASSERT_FALSE(start.isNull());
  // A frame or a move by the window manager may still be on its way: it has until the hint
  // first goes to be over.
  if (start.convertToFormat(QImage::Format_RGB32) != hint) {
    start = v.x.CaptureUntil(
                   [&](const QImage& s) {
                     return s.convertToFormat(QImage::Format_RGB32) == hint || !HintShown(s);
                   },
                   kStepTimeout)
                .image;
  }

  const std::string window = FocusedWindow(v.x);
  const std::string geometry = Geometry(v.x, window);
  SCOPED_TRACE("focused window " + window + " at " + geometry);
  EXPECT_TRUE(start.convertToFormat(QImage::Format_RGB32) == hint)
      << "the start differs from vistrel-render's, first difference at "
      << FirstDifference(start, hint) << "; saved to "
      << SaveScreenshot(start, "wm-" + c.name + "-start");
  // The program's own window has the keyboard without a click, and lies over the whole screen
  // with no frame around it.
  EXPECT_EQ(PidOf(v.x, window), std::to_string(v.app->Pid()));
  EXPECT_EQ(geometry, "+0+0 " + c.size.Name());
  if (c.ewmh) {
    const CommandResult state = v.x.Run({"xprop", "-id", window, "_NET_WM_STATE"});
    EXPECT_TRUE(state.out.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos)
        << "the window manager did not take the window to full screen: " << state.out;
  }

  ASSERT_NO_FATAL_FAILURE(PressAndCompare(v, kPresses, "wm-" + c.name));
  v.x.Key("q");
  const auto status = v.app->WaitFor(kStepTimeout);
  ASSERT_TRUE(status.has_value()) << "q did not end the program";
  EXPECT_TRUE(status->ExitedWith(0)) << *status;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, UnderWindowManager,
                         ::testing::ValuesIn(kWindowManagerCases),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace e2e
