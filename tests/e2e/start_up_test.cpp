// Start-up as a person sees it: the black full-screen window, the red hint in the middle, its
// blink and its removal by a click.
#include <gtest/gtest.h>

#include "rendered_steps.h"

namespace e2e {
namespace {

class StartUp : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(StartUp, BlackScreenWithTheRedHintInTheMiddleThatBlinksAway) {
  VistrelOnXvfb v(XvfbOptions::Screen(GetParam().width, GetParam().height));
  const QImage first = v.Start();
  ASSERT_FALSE(first.isNull());
  // The phases' lengths are checked exactly offscreen; here their order, and that the blink ends
  // and stays ended, within bounds a loaded machine keeps.
  HintTimeline timeline(Clock::now());
  timeline.Record(v.x, 5.0);

  // The hint is the core's, pixel for pixel, as vistrel-render draws it.
  const QImage expected = Rendered({first.width(), first.height()}, {"--hint"});
  EXPECT_TRUE(first.convertToFormat(QImage::Format_RGB32) == expected)
      << SaveScreenshot(first, "start-not-rendered-hint");

  // The white root is gone entirely: black everywhere but the red text.
  EXPECT_EQ(CountPixels(first, first.rect(), [](QRgb p) { return p != kBlack && !IsHintRed(p); }),
            0)
      << SaveScreenshot(first, "start-not-black");
  EXPECT_GT(CountPixels(first, first.rect(), [](QRgb p) { return p == qRgb(255, 0, 0); }), 0)
      << "no pure red in the hint";

  // One line of text, centred both ways.
  const QRect text = BoundingBox(first, IsHintRed);
  const double centre_x = (text.left() + text.right() + 1) / 2.0;
  const double centre_y = (text.top() + text.bottom() + 1) / 2.0;
  EXPECT_NEAR(centre_x, first.width() / 2.0, 4.0);
  EXPECT_NEAR(centre_y, first.height() / 2.0, 12.0);
  EXPECT_GT(text.width(), 150);
  EXPECT_LT(text.width(), first.width() / 2);
  EXPECT_GT(text.height(), 15);
  EXPECT_LT(text.height(), 80);

  // Shown, hidden, shown again, then gone for good. The first frame showed the hint; on a slow
  // machine its first phase may be over before the samples start.
  std::vector<bool> order = {true};
  for (const Phase& p : timeline.Phases()) {
    if (p.shown != order.back()) order.push_back(p.shown);
  }
  EXPECT_EQ(order, (std::vector<bool>{true, false, true, false})) << timeline.Describe();
  const Phase& gone = timeline.Phases().back();
  EXPECT_LT(gone.first, 4.0) << "the blink went on: " << timeline.Describe();
  EXPECT_GT(gone.last - gone.first, 1.0) << timeline.Describe();
  EXPECT_TRUE(v.app->Running());
}

INSTANTIATE_TEST_SUITE_P(Screens, StartUp,
                         ::testing::Values(ScreenSize{1920, 1080}, ScreenSize{1024, 768}),
                         [](const auto& p) { return p.param.Name(); });

// Another window over part of the start picture and gone again, before any key: what lies
// beneath comes back black, the hint (if it is in its shown phase) in its strip, nothing else.
// Then a key: the whole picture is drawn, edge to edge.
TEST(StartPicture, UncoveredBeforeAnyKeyAndThenAKey) {
  VistrelOnXvfb v(XvfbOptions::Screen(1024, 768));
  ASSERT_FALSE(v.Start().isNull());
  {
    ProcessOptions options;
    options.env = v.x.OnThisDisplay(QProcessEnvironment::systemEnvironment());
    ChildProcess cover({"xmessage", "-geometry", "600x500+10+10", "covering"}, options);
    ASSERT_TRUE(v.x.CaptureUntil(
                       [](const QImage& s) {
                         return CountPixels(s, QRect(20, 20, 580, 480), [](QRgb p) {
                                  return p != kBlack && !IsHintRed(p);
                                }) > 1000;
                       },
                       kStepTimeout)
                    .met)
        << "the covering window did not show";
  }
  const auto uncovered = v.x.CaptureUntil(
      [](const QImage& s) {
        return CountPixels(s, s.rect(), [](QRgb p) { return p != kBlack && !IsHintRed(p); }) == 0;
      },
      kStepTimeout);
  EXPECT_TRUE(uncovered.met) << SaveScreenshot(uncovered.image, "uncovered-not-black");
  const QRect band = HintBand(uncovered.image.width(), uncovered.image.height());
  EXPECT_EQ(
      CountPixels(uncovered.image, uncovered.image.rect(), [](QRgb p) { return IsHintRed(p); }),
      CountPixels(uncovered.image, band, [](QRgb p) { return IsHintRed(p); }))
      << "red outside the hint's strip: " << SaveScreenshot(uncovered.image, "uncovered-red");

  v.x.Key("6");
  const auto coloured =
      v.x.CaptureUntil([](const QImage& s) { return AllOneColour(s, kColourOne); }, kStepTimeout);
  EXPECT_TRUE(coloured.met) << SaveScreenshot(coloured.image, "colour-one-not-whole");
  EXPECT_TRUE(v.app->Running());
}

struct ClickCase {
  const char* name;
  // Where to click, as a fraction of the screen.
  double x;
  double y;
};

class ClickOnStart : public ::testing::TestWithParam<ClickCase> {};

// Without the click the hint would be back at 1.6 s; after it, it never returns.
TEST_P(ClickOnStart, RemovesTheHintAtOnceForGood) {
  VistrelOnXvfb v(XvfbOptions::Screen(1024, 768));
  ASSERT_FALSE(v.Start().isNull());
  v.x.Click(static_cast<int>(GetParam().x * v.x.Width()),
            static_cast<int>(GetParam().y * v.x.Height()));
  const Clock::time_point clicked = Clock::now();

  HintTimeline timeline(clicked);
  timeline.Record(v.x, 3.0);
  const std::vector<Phase>& phases = timeline.Phases();
  ASSERT_FALSE(phases.empty());
  const Phase& gone = phases.back();
  EXPECT_FALSE(gone.shown) << timeline.Describe();
  EXPECT_LE(phases.size(), 2U) << "the hint came back: " << timeline.Describe();
  EXPECT_LT(gone.first, 1.5) << "the hint stayed: " << timeline.Describe();
  EXPECT_TRUE(v.app->Running());
}

INSTANTIATE_TEST_SUITE_P(Places, ClickOnStart,
                         ::testing::Values(ClickCase{"Corner", 0.01, 0.01},
                                           ClickCase{"OnTheHint", 0.5, 0.5}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
