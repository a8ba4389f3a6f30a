// The real program's command line: ours, or refused with one line and status 2, the X
// toolkits' own options (-display, -geometry, -title) like any other; --screen and
// --list-screens on a desktop of two RandR monitors.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "file_text.h"
#include "vistrel_on_xvfb.h"

namespace e2e {
namespace {

// The program with these arguments on the display, its output where `options` says.
std::unique_ptr<ChildProcess> Launch(const XvfbSession& x, const std::vector<std::string>& args,
                                     ProcessOptions options = {}) {
  std::vector<std::string> argv = {VISTREL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  options.env = WithSanitizerOptions(x.OnThisDisplay(std::move(options.env)));
  return std::make_unique<ChildProcess>(argv, options);
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

class RefusedArguments : public ::testing::TestWithParam<RefusalCase> {};

// With a display there to be had: nothing but the one line, whatever a toolkit would have made
// of the argument.
TEST_P(RefusedArguments, OneLineAndStatus2) {
  XvfbSession x(XvfbOptions::Screen(640, 480));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ProcessOptions options;
  options.stdout_path = dir.filePath("out").toStdString();
  options.stderr_path = dir.filePath("err").toStdString();
  const auto app = Launch(x, GetParam().args, options);
  const auto status = app->WaitFor(20s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(status->ExitedWith(2)) << *status;
  EXPECT_EQ(ReadFile(options.stderr_path), GetParam().err);
  EXPECT_EQ(ReadFile(options.stdout_path), "");
}

std::string Unknown(const std::string& arg) {
  return "vistrel: unknown argument '" + arg + "' (see 'vistrel --help')\n";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedArguments,
    ::testing::Values(
        RefusalCase{"AFileName", {"picture.png"}, Unknown("picture.png")},
        RefusalCase{"DisplayOption", {"-display", ":0"}, Unknown("-display")},
        RefusalCase{"DisplayOptionWithoutItsValue", {"-display"}, Unknown("-display")},
        RefusalCase{
            "GeometryAfterOurs", {"--screen", "1", "-geometry", "9x9"}, Unknown("-geometry")},
        // The first one that is not ours is named.
        RefusalCase{"TitleBeforeAnUnknown", {"-title", "T", "--bogus"}, Unknown("-title")},
        RefusalCase{"NoSuchMonitor",
                    {"--screen", "HDMI-9"},
                    "vistrel: no monitor 'HDMI-9'; choose one of: 1 screen\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// One framebuffer split into two RandR monitors of different sizes side by side, the pointer
// over the left one.
class TwoMonitorDesk : public ::testing::Test {
 protected:
  static constexpr QRect kLeft{0, 0, 1024, 768};
  static constexpr QRect kRight{1024, 0, 1280, 768};

  void SetUp() override {
    ASSERT_TRUE(x.Run({"xrandr", "--setmonitor", "left", "1024/270x768/203+0+0", "screen"}).Ok());
    ASSERT_TRUE(x.Run({"xrandr", "--setmonitor", "right", "1280/338x768/203+1024+0", "none"}).Ok());
    x.MovePointer(300, 200);
  }

  // Runs the program to its end with its output captured.
  CommandResult RunToEnd(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {VISTREL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(
        argv, WithSanitizerOptions(x.OnThisDisplay(QProcessEnvironment::systemEnvironment())), 30s);
  }

  XvfbSession x{XvfbOptions::Screen(2304, 768)};
};

TEST_F(TwoMonitorDesk, ListsTheMonitorsOnePerLine) {
  const CommandResult result = RunToEnd({"--list-screens"});
  EXPECT_TRUE(result.Ok()) << result.status << result.err;
  EXPECT_EQ(result.out,
            "1: left, 1024x768 pixels at 0,0, scale 1\n"
            "2: right, 1280x768 pixels at 1024,0, scale 1\n");
}

TEST_F(TwoMonitorDesk, RefusesAnUnknownMonitorNamingTheChoices) {
  const CommandResult result = RunToEnd({"--screen", "HDMI-1"});
  EXPECT_TRUE(result.status.ExitedWith(2)) << result.status;
  EXPECT_EQ(result.err, "vistrel: no monitor 'HDMI-1'; choose one of: 1 left, 2 right\n");
  EXPECT_EQ(result.out, "");
}

struct ChoiceCase {
  const char* name;
  std::vector<std::string> args;
  QRect monitor;  // where the window must be
  QRect other;    // left alone
};

class ScreenChoice : public TwoMonitorDesk, public ::testing::WithParamInterface<ChoiceCase> {};

// Covers the chosen monitor, whatever the pointer says, and takes keys at once: no click is
// needed.
TEST_P(ScreenChoice, CoversTheChosenMonitorAndTakesKeysAtOnce) {
  const ChoiceCase& c = GetParam();
  const auto app = Launch(x, c.args);
  const auto covered = [&](const QImage& s) {
    const QRect hint = BoundingBox(s.copy(c.monitor), IsHintRed);
    return WindowCoversScreen(s.copy(c.monitor)) &&
           FirstPixelNot(s.copy(c.other), kWhite).empty() && !hint.isEmpty() &&
           std::abs(hint.center().x() - c.monitor.width() / 2) <= 2;
  };
  auto shot = x.CaptureUntil(covered, kStartTimeout);
  EXPECT_TRUE(shot.met) << "saved " << SaveScreenshot(shot.image, std::string("choice-") + c.name);

  x.Key("5");
  shot = x.CaptureUntil([&](const QImage& s) { return CheckBars(s.copy(c.monitor)).empty(); },
                        kStepTimeout);
  EXPECT_TRUE(shot.met) << CheckBars(shot.image.copy(c.monitor)) << "; saved "
                        << SaveScreenshot(shot.image, std::string("choice-keys-") + c.name);
  EXPECT_EQ(FirstPixelNot(shot.image.copy(c.other), kWhite), "")
      << "the other monitor is left alone";
  EXPECT_TRUE(app->Running());
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, ScreenChoice,
    ::testing::Values(
        ChoiceCase{"ByName", {"--screen", "right"}, {1024, 0, 1280, 768}, {0, 0, 1024, 768}},
        ChoiceCase{"ByNumber", {"--screen=2"}, {1024, 0, 1280, 768}, {0, 0, 1024, 768}},
        ChoiceCase{"PointersWithoutTheOption", {}, {0, 0, 1024, 768}, {1024, 0, 1280, 768}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
