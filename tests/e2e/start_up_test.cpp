// Start-up as a person sees it: the black full-screen window, the red hint in the middle, its
// blink and its removal by a click.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "rendered_steps.h"

namespace e2e {
namespace {

// Xft.dpi in the root's resources, merged as a desktop's session does before its programs start.
void SetXftDpi(const XvfbSession& x, int dpi) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("resources"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray("Xft.dpi:\t") + QByteArray::number(dpi) + '\n');
  out.close();
  const CommandResult merged = x.Run({"xrdb", "-nocpp", "-merge", file.toStdString()});
  ASSERT_TRUE(merged.Ok()) << "xrdb failed: " << merged.err;
  const CommandResult query = x.Run({"xrdb", "-query"});
  ASSERT_NE(query.out.find("Xft.dpi:\t" + std::to_string(dpi)), std::string::npos) << query.out;
}

// A start: the screen, and the Xft.dpi set before the program starts (0: none, density 1).
struct StartCase {
  ScreenSize screen;
  int dpi = 0;

  // The density the core draws at, as vistrel-render's --scale takes it: "1", "1.5", "2".
  std::string Scale() const { return QString::number(dpi == 0 ? 1.0 : dpi / 96.0).toStdString(); }
  std::string Name() const {
    return screen.Name() + (dpi == 0 ? "" : "At" + std::to_string(dpi) + "Dpi");
  }
  friend void PrintTo(const StartCase& c, std::ostream* out) { *out << c.Name(); }
};

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, BlackScreenWithTheRedHintInTheMiddleThatBlinksAway) {
  const StartCase& c = GetParam();
  VistrelOnXvfb v(XvfbOptions::Screen(c.screen.width, c.screen.height));
  if (c.dpi != 0) {
    SetXftDpi(v.x, c.dpi);
    if (HasFatalFailure()) return;
  }
  const QImage first = v.Start();
  ASSERT_FALSE(first.isNull());
  // The phases' lengths are checked exactly offscreen; here their order, and that the blink ends
  // and stays ended, within bounds a loaded machine keeps.
  HintTimeline timeline(Clock::now());
  timeline.Record(v.x, 5.0);

  const QImage expected =
      Rendered({first.width(), first.height()}, {"--hint", "--scale", c.Scale()});
  EXPECT_TRUE(first.convertToFormat(QImage::Format_RGB32) == expected)
      << DescribeDifference(first, expected) << "; "
      << SaveScreenshot(first, "start-not-rendered-hint-" + c.Name());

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
  EXPECT_EQ(timeline.Changes(true), (std::vector<bool>{true, false, true, false}))
      << timeline.Describe();
  const Phase& gone = timeline.Phases().back();
  EXPECT_LT(gone.first, 4.0) << "the blink went on: " << timeline.Describe();
  EXPECT_GT(gone.last - gone.first, 1.0) << timeline.Describe();
  EXPECT_TRUE(v.app->Running());
}

// 144 dpi is the desktop's 150 %, 192 dpi its 200 %.
INSTANTIATE_TEST_SUITE_P(Screens, StartUp,
                         ::testing::Values(StartCase{{1920, 1080}}, StartCase{{1024, 768}},
                                           StartCase{{1920, 1080}, 144},
                                           StartCase{{1920, 1080}, 192}),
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
