// The program as a Wayland client of a headless sway, driven by real keys: its pictures
// equal vistrel-render's at the output's own pixel size, at whole and fractional scales, after
// live changes of scale and resolution, and on the monitor --screen names; where no scale maps
// the picture onto whole pixels, it says so.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "file_text.h"
#include "rendered_picture.h"
#include "sway_session.h"
#include "vistrel_on_xvfb.h"

namespace wayland {
namespace {

using namespace std::chrono_literals;
using e2e::ChildProcess;
using e2e::kStartTimeout;
using e2e::kStepTimeout;
using e2e::ProcessOptions;

// The window of this title in sway's tree, if sway has it.
std::optional<QJsonObject> WindowNode(const SwaySession& sway, const QString& title) {
  const auto tree = sway.Message({"-t", "get_tree"});
  std::vector<QJsonObject> nodes = {
      QJsonDocument::fromJson(QByteArray::fromStdString(tree.out)).object()};
  while (!nodes.empty()) {
    const QJsonObject node = nodes.back();
    nodes.pop_back();
    if (node.value("name").toString() == title) return node;
    for (const char* children : {"nodes", "floating_nodes"}) {
      for (const QJsonValue child : node.value(children).toArray())
        nodes.push_back(child.toObject());
    }
  }
  return std::nullopt;
}

bool ShownFullScreen(const SwaySession& sway, const QString& title) {
  const std::optional<QJsonObject> window = WindowNode(sway, title);
  return window && window->value("visible").toBool() &&
         window->value("fullscreen_mode").toInt() == 1;
}

// The program on one sway; its stderr is kept for the failure messages.
class VistrelOnSway {
 public:
  VistrelOnSway(const std::vector<OutputSetup>& outputs, const std::vector<std::string>& args = {})
      : sway(outputs) {
    ProcessOptions options;
    options.env = e2e::WithSanitizerOptions(sway.ClientEnvironment());
    options.stderr_path = log.filePath("vistrel.log").toStdString();
    std::vector<std::string> argv = {VISTREL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    app = std::make_unique<ChildProcess>(argv, options);
  }

  std::string Stderr() const { return ReadFile(log.filePath("vistrel.log").toStdString()); }

  // What sway and the process say of the window, for a failure's message.
  std::string WindowState() const {
    std::string state = app->Running() ? "vistrel runs; " : "vistrel has ended; ";
    const std::optional<QJsonObject> window = WindowNode(sway, "Vistrel");
    if (!window) return state + "sway has no window Vistrel";
    const QJsonObject rect = window->value("rect").toObject();
    return state + "sway's window: visible " + (window->value("visible").toBool() ? "yes" : "no") +
           ", full screen " + std::to_string(window->value("fullscreen_mode").toInt()) + ", " +
           std::to_string(rect.value("width").toInt()) + "x" +
           std::to_string(rect.value("height").toInt()) + " at " +
           std::to_string(rect.value("x").toInt()) + "," + std::to_string(rect.value("y").toInt());
  }

  // Waits until the output shows the window: no pixel but black and the hint's red, and the hint
  // seen or, on a machine so loaded that a screenshot outlasts the hint's blink, the window full
  // screen in sway's tree.
  bool WaitForWindow(int output) {
    return e2e::PollUntil(
        [&] {
          last = sway.Screenshot(output);
          return !last.isNull() &&
                 e2e::CountPixels(
                     last, last.rect(),
                     [](QRgb p) { return (p & 0xFFFFFFU) != 0 && !e2e::IsHintRed(p); }) == 0 &&
                 (e2e::HintShown(last) || ShownFullScreen(sway, "Vistrel"));
        },
        kStartTimeout, 100ms);
  }

  // Waits until the output equals `expected` pixel for pixel; the count of differing pixels
  // in the last screenshot otherwise (-1: another size).
  int WaitForPicture(int output, const QImage& expected,
                     std::chrono::milliseconds timeout = kStepTimeout) {
    int differing = -1;
    e2e::PollUntil(
        [&] {
          last = sway.Screenshot(output);
          differing = PixelsDiffering(last, expected);
          return differing == 0;
        },
        timeout, 50ms);
    return differing;
  }

  // Grid at 21 divisions, pen 1.
  void GridAt21Pen1() {
    sway.Key("bracketright");
    sway.Key("minus");
    sway.Key("1");
  }

  QTemporaryDir log;
  SwaySession sway;
  std::unique_ptr<ChildProcess> app;
  QImage last;
};

std::string Describe(const QImage& shot, int differing, const std::string& name) {
  return std::to_string(differing) + " pixels differ in " + std::to_string(shot.width()) + "x" +
         std::to_string(shot.height()) + "; saved " + e2e::SaveScreenshot(shot, name);
}

constexpr const char* kNotPixelExact = "the picture is not pixel-exact";

struct ScaleCase {
  const char* name;
  OutputSetup output;
};

class Scales : public ::testing::TestWithParam<ScaleCase> {};

// Grid at 21 divisions and pen 1, then the circles over it, the bars, the pixel check, the
// gradients and the levels: each exactly the picture vistrel-render draws at the output's mode
// size (upright on a turned output). The pixel check shows any resampling at all.
TEST_P(Scales, PicturesEqualTheRendererAtTheModeSize) {
  const OutputSetup& output = GetParam().output;
  VistrelOnSway v({output});
  ASSERT_TRUE(v.WaitForWindow(0)) << "saved " << e2e::SaveScreenshot(v.last, "sway-start") << "; "
                                  << v.Stderr() << v.WindowState();
  const QSize mode = output.transform == "90" || output.transform == "270"
                         ? output.mode.transposed()
                         : output.mode;
  v.GridAt21Pen1();
  const std::string scale = std::string("sway-") + GetParam().name;
  int d = v.WaitForPicture(0, Rendered(mode, "1"));
  EXPECT_EQ(d, 0) << Describe(v.last, d, scale + "-grid");
  v.sway.Key("4");
  d = v.WaitForPicture(0, Rendered(mode, "1,4"));
  EXPECT_EQ(d, 0) << Describe(v.last, d, scale + "-circles");
  v.sway.Key("5");
  d = v.WaitForPicture(0, Rendered(mode, "1,4,5"));
  EXPECT_EQ(d, 0) << Describe(v.last, d, scale + "-bars");
  const std::pair<const char*, const char*> panel_steps[] = {
      {"7", "1,4,5,7"}, {"8", "1,4,5,7,8"}, {"9", "1,4,5,7,8,9"}};
  for (const auto& [key, patterns] : panel_steps) {
    v.sway.Key(key);
    d = v.WaitForPicture(0, Rendered(mode, patterns));
    EXPECT_EQ(d, 0) << Describe(v.last, d, scale + "-after-" + key);
  }
  EXPECT_TRUE(v.app->Running()) << v.Stderr();
  EXPECT_EQ(v.Stderr().find(kNotPixelExact), std::string::npos) << v.Stderr();
}

// Whole and fractional scales, a mode of odd size, and an output turned a quarter.
INSTANTIATE_TEST_SUITE_P(Sway, Scales,
                         ::testing::Values(ScaleCase{"Scale1", {{1920, 1080}, "1"}},
                                           ScaleCase{"Scale2", {{1920, 1080}, "2"}},
                                           ScaleCase{"Scale1_5", {{1920, 1080}, "1.5"}},
                                           ScaleCase{"Scale1Odd", {{1023, 767}, "1"}},
                                           ScaleCase{"Scale1_25", {{1920, 1080}, "1.25"}},
                                           ScaleCase{"Scale1_5Turned",
                                                     {{1920, 1080}, "1.5", "90"}}),
                         [](const auto& p) { return std::string(p.param.name); });

class StartAtScale : public ::testing::TestWithParam<ScaleCase> {};

// The first picture, before any key: black, with the hint drawn for the output's scale, exactly
// as vistrel-render draws it, seen in the hint's first showing. The blink that follows, hidden,
// shown again, gone, shows which showing the screenshot was of.
TEST_P(StartAtScale, EqualsTheRendererWithTheHintInItsFirstShowing) {
  const OutputSetup& output = GetParam().output;
  // Drawn before the program starts: drawn after, it would take up part of the first showing.
  const QImage expected = RenderedStart(output.mode, output.scale);
  ASSERT_FALSE(expected.isNull());
  VistrelOnSway v({output});
  // Until the screen equals the picture, or the hint has been seen and has gone again: no later
  // screenshot could be of its first showing.
  QImage with_hint;
  int differing = -1;
  e2e::PollUntil(
      [&] {
        v.last = v.sway.Screenshot(0);
        if (v.last.isNull() || !v.app->Running()) return !v.app->Running();
        if (e2e::HintShown(v.last)) {
          with_hint = v.last;
          differing = PixelsDiffering(v.last, expected);
          return differing == 0;
        }
        return !with_hint.isNull();
      },
      kStartTimeout, 0ms);
  const e2e::Clock::time_point matched = e2e::Clock::now();
  ASSERT_FALSE(with_hint.isNull())
      << "the hint never showed; saved " << e2e::SaveScreenshot(v.last, "sway-start-no-hint")
      << "; " << v.Stderr() << v.WindowState();
  EXPECT_EQ(differing, 0) << e2e::DescribeDifference(with_hint, expected) << "; saved "
                          << e2e::SaveScreenshot(with_hint,
                                                 std::string("sway-start-") + GetParam().name);

  e2e::HintTimeline timeline(matched);
  timeline.Record(
      [&] {
        const QImage shot = v.sway.Screenshot(0);
        EXPECT_FALSE(shot.isNull()) << "grim failed";
        return e2e::HintShown(shot);
      },
      4.5);
  EXPECT_EQ(timeline.Changes(true), (std::vector<bool>{true, false, true, false}))
      << "not the first showing: " << timeline.Describe();
  EXPECT_TRUE(v.app->Running()) << v.Stderr();
}

// Where sway has no fractional scale (1.7), the density at 1.5 is the output's pixels over its
// logical size.
INSTANTIATE_TEST_SUITE_P(Sway, StartAtScale,
                         ::testing::Values(ScaleCase{"Scale1", {{1920, 1080}, "1"}},
                                           ScaleCase{"Scale1_5", {{1920, 1080}, "1.5"}},
                                           ScaleCase{"Scale2", {{1920, 1080}, "2"}}),
                         [](const auto& p) { return std::string(p.param.name); });

// The notice in red in the top strip over a grid: what a screen shows where the picture cannot
// be exact. The compositor resamples such a picture, so its lines are light rather than white.
bool GridUnderNotice(const QImage& s) {
  return !s.isNull() && e2e::CountPixels(s, QRect(0, 0, s.width(), 40), e2e::IsHintRed) >= 200 &&
         e2e::CountPixels(s, QRect(0, 100, s.width(), s.height() - 100), [](QRgb p) {
           return qRed(p) >= 0xA0 && qGreen(p) >= 0xA0 && qBlue(p) >= 0xA0;
         }) > 10000;
}

std::string NoticeLine(const char* percent) {
  return std::string("vistrel: Your desktop scales this screen by ") + percent + " %";
}

// 1920x1080 at 175 % is 1097x617 points, which no one scale maps onto the pixels: never a
// silently wrong picture. The notice stands on standard error and over the picture, and keys
// still work.
TEST(SwayNoWholePixelScale, SaysThePictureIsNotPixelExact) {
  VistrelOnSway v({{{1920, 1080}, "1.75"}});
  ASSERT_TRUE(e2e::PollUntil([&] { return v.Stderr().find(kNotPixelExact) != std::string::npos; },
                             kStartTimeout))
      << v.Stderr();
  EXPECT_NE(v.Stderr().find(NoticeLine("175")), std::string::npos) << v.Stderr();
  v.sway.Key("1");
  EXPECT_TRUE(e2e::PollUntil(
      [&] {
        v.last = v.sway.Screenshot(0);
        return GridUnderNotice(v.last);
      },
      kStepTimeout))
      << "saved " << e2e::SaveScreenshot(v.last, "sway-notice-1_75");
  EXPECT_TRUE(v.app->Running()) << v.Stderr();
}

struct ChangeCase {
  const char* name;
  OutputSetup before;
  OutputSetup after;
};

class LiveChange : public ::testing::TestWithParam<ChangeCase> {};

// The output changes under the running program: the picture becomes, at once, the one a fresh
// start on the new setup gives.
TEST_P(LiveChange, RedrawsExactlyForTheNewSetup) {
  const ChangeCase& c = GetParam();
  VistrelOnSway v({c.before});
  ASSERT_TRUE(v.WaitForWindow(0)) << "saved " << e2e::SaveScreenshot(v.last, "sway-change-start")
                                  << "; " << v.Stderr() << v.WindowState();
  v.GridAt21Pen1();
  v.sway.Key("4");
  int d = v.WaitForPicture(0, Rendered(c.before.mode, "1,4"));
  ASSERT_EQ(d, 0) << Describe(v.last, d, std::string("sway-") + c.name + "-before");

  v.sway.SetOutput(0, c.after);
  d = v.WaitForPicture(0, Rendered(c.after.mode, "1,4"));
  EXPECT_EQ(d, 0) << Describe(v.last, d, std::string("sway-") + c.name + "-after");
  // And keys still reach it.
  v.sway.Key("5");
  d = v.WaitForPicture(0, Rendered(c.after.mode, "1,4,5"));
  EXPECT_EQ(d, 0) << Describe(v.last, d, std::string("sway-") + c.name + "-keys");
  EXPECT_TRUE(v.app->Running()) << v.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Sway, LiveChange,
    ::testing::Values(
        ChangeCase{"Scale1To2", {{1920, 1080}, "1"}, {{1920, 1080}, "2"}},
        ChangeCase{"Scale2To1", {{1920, 1080}, "2"}, {{1920, 1080}, "1"}},
        ChangeCase{"Resolution", {{1920, 1080}, "1"}, {{1280, 1024}, "1"}},
        ChangeCase{"ResolutionAtScale2", {{1920, 1080}, "2"}, {{1280, 720}, "2"}},
        ChangeCase{"Scale1To1_5", {{1920, 1080}, "1"}, {{1920, 1080}, "1.5"}},
        ChangeCase{"Scale1_5To1", {{1920, 1080}, "1.5"}, {{1920, 1080}, "1"}},
        // The whole scale sway gives clients is 2 for both: only the fractional scale or, where
        // sway has none (1.7), xdg-output's logical size tells of the change.
        ChangeCase{"Scale1_5To1_25", {{1920, 1080}, "1.5"}, {{1920, 1080}, "1.25"}},
        ChangeCase{"ResolutionAtScale1_5", {{1920, 1080}, "1.5"}, {{1440, 900}, "1.5"}},
        // The logical size stays 1280x720: only the output's pixels tell.
        ChangeCase{"SameLogicalSize", {{1920, 1080}, "1.5"}, {{2560, 1440}, "2"}},
        ChangeCase{"SameLogicalSizeBack", {{2560, 1440}, "2"}, {{1920, 1080}, "1.5"}}),
    [](const auto& p) { return std::string(p.param.name); });

struct NoticeChangeCase {
  const char* name;
  const char* exact_scale;
};

class NoticeFollowsScale : public ::testing::TestWithParam<NoticeChangeCase> {};

// Into 175 % while running: the notice comes, on the screen and on standard error; back to an
// exact scale: it goes, and the picture is exact again.
TEST_P(NoticeFollowsScale, ComesAndGoesWithLiveChanges) {
  const QSize mode(1920, 1080);
  VistrelOnSway v({{mode, GetParam().exact_scale}});
  ASSERT_TRUE(v.WaitForWindow(0)) << "saved " << e2e::SaveScreenshot(v.last, "sway-notice-start")
                                  << "; " << v.Stderr() << v.WindowState();
  v.GridAt21Pen1();
  int d = v.WaitForPicture(0, Rendered(mode, "1"));
  ASSERT_EQ(d, 0) << Describe(v.last, d, std::string("sway-notice-") + GetParam().name);
  EXPECT_EQ(v.Stderr().find(kNotPixelExact), std::string::npos) << v.Stderr();

  v.sway.SetOutput(0, {mode, "1.75"});
  EXPECT_TRUE(e2e::PollUntil(
      [&] {
        v.last = v.sway.Screenshot(0);
        return GridUnderNotice(v.last);
      },
      kStepTimeout))
      << "saved " << e2e::SaveScreenshot(v.last, std::string("sway-notice-") + GetParam().name);
  EXPECT_NE(v.Stderr().find(NoticeLine("175")), std::string::npos) << v.Stderr();

  v.sway.SetOutput(0, {mode, GetParam().exact_scale});
  d = v.WaitForPicture(0, Rendered(mode, "1"));
  EXPECT_EQ(d, 0) << Describe(v.last, d, std::string("sway-notice-gone-") + GetParam().name);
  v.sway.Key("4");
  d = v.WaitForPicture(0, Rendered(mode, "1,4"));
  EXPECT_EQ(d, 0) << Describe(v.last, d, std::string("sway-notice-keys-") + GetParam().name);
  EXPECT_TRUE(v.app->Running()) << v.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Sway, NoticeFollowsScale,
                         ::testing::Values(NoticeChangeCase{"From1", "1"},
                                           // The whole scale stays 2 throughout: the
                                           // change shows as in Scale1_5To1_25.
                                           NoticeChangeCase{"From1_5", "1.5"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Whether sway marks the window urgent: what sway 1.7 makes of an activation request for a window
// outside the focused output.
bool MarkedUrgent(const SwaySession& sway, const QString& title) {
  const std::optional<QJsonObject> window = WindowNode(sway, title);
  return window && window->value("urgent").toBool();
}

// Two outputs: --screen puts the window on the one it names (not the focused one), full screen
// there. The window asks for the keyboard (xdg-activation); sway 1.7 gives it to a new window
// only on the focused output and marks this one urgent instead: once the user moves there, keys
// work.
TEST(SwayScreens, ScreenOptionChoosesTheOutput) {
  const std::vector<OutputSetup> outputs = {{{1280, 720}, "1"}, {{1024, 768}, "2"}};
  {
    SwaySession sway(outputs);
    const auto listed = e2e::RunCommand({VISTREL_BINARY, "--list-screens"},
                                        e2e::WithSanitizerOptions(sway.ClientEnvironment()));
    EXPECT_TRUE(listed.Ok()) << listed.err;
    EXPECT_EQ(listed.out,
              "1: HEADLESS-1, 1280x720 pixels at 0,0, scale 1\n"
              "2: HEADLESS-2, 1024x768 pixels at 1280,0, scale 2\n");
  }
  VistrelOnSway v(outputs, {"--screen", "HEADLESS-2"});
  ASSERT_TRUE(v.WaitForWindow(1)) << "saved " << e2e::SaveScreenshot(v.last, "sway-screen") << "; "
                                  << v.Stderr() << v.WindowState();
  EXPECT_FALSE(e2e::HintShown(v.sway.Screenshot(0))) << "the hint is on the other output too";
  EXPECT_TRUE(e2e::PollUntil([&] { return MarkedUrgent(v.sway, "Vistrel"); }, kStepTimeout))
      << v.sway.Message({"-t", "get_tree"}).out;
  v.sway.Message({"focus", "output", SwaySession::OutputName(1)});
  v.GridAt21Pen1();
  const int d = v.WaitForPicture(1, Rendered({1024, 768}, "1"));
  EXPECT_EQ(d, 0) << Describe(v.last, d, "sway-screen-grid");
}

}  // namespace
}  // namespace wayland
