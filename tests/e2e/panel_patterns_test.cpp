// The pixel check, the gradients and the levels on a real X server, compared pixel for pixel
// with vistrel-render's pictures: a tile or a step one pixel out of place shows, and an odd
// screen size puts the checkerboard's parity and the steps' rounding to the test.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "image_difference.h"
#include "vistrel_on_xvfb.h"

namespace e2e {
namespace {

// vistrel-render's picture of the patterns ("none" or e.g. "7,8") at the screen's size.
QImage Rendered(const QTemporaryDir& dir, const ScreenSize& size, const std::string& patterns) {
  const std::string file = dir.filePath(QString::fromStdString(patterns + ".png")).toStdString();
  const CommandResult run =
      RunCommand({VISTREL_RENDER_BINARY, "--size", size.Name(), "--patterns", patterns, "-o", file},
                 QProcessEnvironment::systemEnvironment(), std::chrono::milliseconds(30000));
  EXPECT_TRUE(run.Ok()) << "vistrel-render failed: " << run.err;
  return run.Ok() ? QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32)
                  : QImage();
}

struct Press {
  std::string keys;
  std::string patterns;  // what vistrel-render draws for the state the key leaves
};

struct PanelCase {
  std::string name;
  ScreenSize size;
  std::vector<Press> presses;
};

// Each key on a full HD screen and off again with Shift; on an odd size all three stacked, each
// hiding the ones before it, then switched off from the top with Shift and Ctrl.
const PanelCase kPanelCases[] = {
    {"pixels_1920x1080", {1920, 1080}, {{"7", "7"}, {"shift+7", "none"}}},
    {"gradients_1920x1080", {1920, 1080}, {{"8", "8"}, {"shift+8", "none"}}},
    {"levels_1920x1080", {1920, 1080}, {{"9", "9"}, {"shift+9", "none"}}},
    {"stacked_1023x767",
     {1023, 767},
     {{"7", "7"},
      {"8", "7,8"},
      {"9", "7,8,9"},
      {"shift+9", "7,8"},
      {"ctrl+8", "7"},
      {"shift+7", "none"}}},
};

class PanelPatterns : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelPatterns, EachKeyShowsVistrelRendersPicture) {
  const PanelCase& c = GetParam();
  VistrelOnXvfb v(XvfbOptions::Screen(c.size.width, c.size.height));
  ASSERT_FALSE(v.Start().isNull());
  QTemporaryDir dir;
  int number = 0;
  for (const Press& press : c.presses) {
    ++number;
    SCOPED_TRACE("step " + std::to_string(number) + ", keys " + press.keys + ": patterns " +
                 press.patterns);
    const QImage expected = Rendered(dir, c.size, press.patterns);
    ASSERT_FALSE(expected.isNull());
    v.x.Key(press.keys);
    const auto shot = v.x.CaptureUntil(
        [&](const QImage& s) { return s.convertToFormat(QImage::Format_RGB32) == expected; },
        kStepTimeout);
    ASSERT_TRUE(shot.met) << "screen differs from vistrel-render's picture, first difference at "
                          << FirstDifference(shot.image, expected) << "; saved to "
                          << SaveScreenshot(shot.image,
                                            "panel-" + c.name + "-step-" + std::to_string(number));
    ASSERT_TRUE(v.app->Running());
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelPatterns, ::testing::ValuesIn(kPanelCases),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace e2e
