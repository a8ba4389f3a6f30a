// The screen changing under the running program (RandR mode switches on Xvfb), and a desktop of
// two monitors: the window covers the screen it is on, and the picture and hint fit it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <tuple>
#include <utility>

#include "xvfb_support.h"

namespace reliability {
namespace {

using e2e::CheckBars;
using e2e::IsHintRed;
using e2e::VistrelOnXvfb;

// Red pixels of the hint inside `area`, as their bounding box.
QRect HintBox(const QImage& screen, const QRect& area) {
  return e2e::BoundingBox(screen.copy(area), IsHintRed).translated(area.topLeft());
}

// Switches the server's only output to a mode of the given size, adding the mode first.
void SwitchMode(const e2e::XvfbSession& x, int width, int height) {
  const std::string name = "vistrel-" + std::to_string(width) + "x" + std::to_string(height);
  const std::string w = std::to_string(width), h = std::to_string(height);
  // Xvfb ignores timings; a mode is only its size. Adding it a second time is refused: fine.
  x.Run({"xrandr", "--newmode", name, "0", w, "0", "0", "0", h, "0", "0", "0"});
  x.Run({"xrandr", "--addmode", "screen", name});
  const auto result = x.Run({"xrandr", "--output", "screen", "--mode", name});
  ASSERT_TRUE(result.Ok()) << "xrandr: " << result.err;
  EXPECT_EQ(x.Run({"xdotool", "getdisplaygeometry"}).out, w + " " + h + "\n");
}

// Captures the screen of the given size (the session knows only the size it started with) until
// `check` finds nothing wrong. The last capture and what was wrong with it.
std::pair<QImage, std::string> CaptureUntil(const e2e::XvfbSession& x, QSize size,
                                            const std::function<std::string(const QImage&)>& check,
                                            std::chrono::milliseconds timeout) {
  QImage shot;
  std::string error;
  e2e::PollUntil(
      [&] {
        shot = x.Capture(QRect(QPoint(0, 0), size));
        error = check(shot);
        return error.empty();
      },
      timeout, 10ms);
  return {shot, error};
}

// The whole screen under the window, the hint's text with the same offset from the middle of
// the screen as at start-up.
std::string CheckCoveredWithHint(const QImage& s, QSize size, QPoint hint_offset) {
  std::ostringstream error;
  if (s.size() != size) {
    error << "screen is " << s.width() << "x" << s.height();
  } else if (!e2e::WindowCoversScreen(s)) {
    error << "white root left uncovered at "
          << e2e::BoundingBox(s, [](QRgb p) { return p == e2e::kWhite; }).topLeft().x();
  } else {
    const QRect box = HintBox(s, s.rect());
    const QPoint offset = box.center() - s.rect().center();
    if (box.isEmpty() || (offset - hint_offset).manhattanLength() > 2) {
      error << "hint at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }
  }
  return error.str();
}

TEST(ScreenChange, WindowPictureAndHintFollowTheNewSize) {
  VistrelOnXvfb v(XvfbOptions::Screen(1920, 1080));
  const QImage first = v.Start();
  ASSERT_FALSE(first.isNull());
  const QPoint hint_offset = HintBox(first, first.rect()).center() - first.rect().center();

  // Smaller and of another shape, while the hint still blinks: it is shown up to 0.8 s and again
  // from 1.6 s to 2.4 s after start-up, so it is seen at its new place in one of those phases.
  SwitchMode(v.x, 1280, 1024);
  const QSize small(1280, 1024);
  auto [shot, error] = CaptureUntil(
      v.x, small, [&](const QImage& s) { return CheckCoveredWithHint(s, small, hint_offset); }, 3s);
  EXPECT_EQ(error, "") << "saved " << e2e::SaveScreenshot(shot, "screen-change-hint");

  // The picture is drawn for the new size: bars of 1280 / 16.
  v.x.Key("5");
  std::tie(shot, error) = CaptureUntil(v.x, small, CheckBars, e2e::kStepTimeout);
  EXPECT_EQ(error, "") << "saved " << e2e::SaveScreenshot(shot, "screen-change-bars");

  // And back to the larger size: the window grows with the screen.
  SwitchMode(v.x, 1920, 1080);
  // (The last bar is white like the root, but bars of 1280 / 16 on a wider screen are wrong
  // from the second bar on.)
  std::tie(shot, error) = CaptureUntil(v.x, {1920, 1080}, CheckBars, e2e::kStepTimeout);
  EXPECT_EQ(error, "") << "saved " << e2e::SaveScreenshot(shot, "screen-change-grow");
  EXPECT_TRUE(v.app->Running());
}

struct MonitorCase {
  const char* name;
  QPoint pointer;
  QRect monitor;  // the one holding the pointer
  QRect other;
};

class TwoMonitors : public ::testing::TestWithParam<MonitorCase> {};

// One framebuffer split into two RandR monitors of different sizes side by side.
TEST_P(TwoMonitors, OpensOnTheMonitorUnderThePointerAndCoversIt) {
  const MonitorCase& c = GetParam();
  e2e::XvfbSession x(XvfbOptions::Screen(2304, 768));
  ASSERT_TRUE(x.Run({"xrandr", "--setmonitor", "left", "1024/270x768/203+0+0", "screen"}).Ok());
  ASSERT_TRUE(x.Run({"xrandr", "--setmonitor", "right", "1280/338x768/203+1024+0", "none"}).Ok());
  x.MovePointer(c.pointer.x(), c.pointer.y());

  const auto app = x.Launch(VISTREL_BINARY);
  const auto covered = [&](const QImage& s) {
    const QImage mine = s.copy(c.monitor);
    const QRect hint = HintBox(s, c.monitor);
    return e2e::WindowCoversScreen(mine) &&
           e2e::FirstPixelNot(s.copy(c.other), e2e::kWhite).empty() && !hint.isEmpty() &&
           std::abs(hint.center().x() - c.monitor.center().x()) <= 2;
  };
  auto shot = x.CaptureUntil(covered, e2e::kStartTimeout);
  EXPECT_TRUE(shot.met) << "saved "
                        << e2e::SaveScreenshot(shot.image, std::string("two-") + c.name);

  x.Key("5");
  shot = x.CaptureUntil([&](const QImage& s) { return CheckBars(s.copy(c.monitor)).empty(); },
                        e2e::kStepTimeout);
  EXPECT_TRUE(shot.met) << CheckBars(shot.image.copy(c.monitor));
  EXPECT_EQ(e2e::FirstPixelNot(shot.image.copy(c.other), e2e::kWhite), "")
      << "the other monitor is left alone";
  EXPECT_TRUE(app->Running());
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, TwoMonitors,
    ::testing::Values(MonitorCase{"left", {300, 200}, {0, 0, 1024, 768}, {1024, 0, 1280, 768}},
                      MonitorCase{"right", {1900, 600}, {1024, 0, 1280, 768}, {0, 0, 1024, 768}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace reliability
