// The real program's command line: Qt takes its own options, the rest is ours or refused before
// a window opens; --screen and --list-screens on a
// desktop of two RandR monitors; a geometry option does not shrink the window.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "file_text.h"
#include "vistrel_on_xvfb.h"

namespace e2e {
namespace {

std::filesystem::path In(const QTemporaryDir& dir, const char* name) {
  return dir.filePath(QString::fromLatin1(name)).toStdString();
}

// The program with these arguments on the display, its output where `options` says.
std::unique_ptr<ChildProcess> Launch(const XvfbSession& x, const std::vector<std::string>& args,
                                     ProcessOptions options = {}) {
  std::vector<std::string> argv = {VISTREL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  options.env = WithSanitizerOptions(x.OnThisDisplay(std::move(options.env)));
  return std::make_unique<ChildProcess>(argv, options);
}

// Qt warns on stderr about a missing runtime directory; a private one keeps stderr ours. The
// locale is no UTF-8 one, as under cron or in a container, where newer Qt warns too unless the
// program has seen to it.
ProcessOptions Quiet(const QTemporaryDir& dir) {
  ProcessOptions options;
  options.env.insert("LC_ALL", "C");
  options.env.remove("LANG");
  std::filesystem::create_directory(In(dir, "runtime"));
  std::filesystem::permissions(In(dir, "runtime"), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  options.env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
  return options;
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  std::string err;  // empty: the window opens and covers the screen
};

class QtOptions : public ::testing::TestWithParam<ArgumentCase> {};

// On X11, where Qt also takes -title, -icon and -geometry for itself.
TEST_P(QtOptions, QtTakesItsOwnAndTheRestIsRefusedWithOneLine) {
  XvfbSession x(XvfbOptions::Screen(640, 480));
  QTemporaryDir dir;
  ProcessOptions options = Quiet(dir);
  options.stdout_path = In(dir, "out");
  options.stderr_path = In(dir, "err");
  const auto app = Launch(x, GetParam().args, options);
  if (GetParam().err.empty()) {
    const auto shot = x.CaptureUntil(
        [&](const QImage& s) { return WindowCoversScreen(s) && HintShown(s); }, kStartTimeout);
    EXPECT_TRUE(shot.met) << "saved " << SaveScreenshot(shot.image, GetParam().name) << "; "
                          << ReadFile(In(dir, "err"));
    EXPECT_TRUE(app->Running()) << ReadFile(In(dir, "err"));
  } else {
    const auto status = app->WaitFor(20s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->ExitedWith(2)) << *status;
    EXPECT_EQ(ReadFile(In(dir, "err")), GetParam().err);
  }
  EXPECT_EQ(ReadFile(In(dir, "out")), "");
}

std::string Unknown(const std::string& arg) {
  return "vistrel: unknown argument '" + arg + "' (see 'vistrel --help')\n";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, QtOptions,
    ::testing::Values(
        ArgumentCase{
            "QtsOwn",
            {"-title", "T", "-icon", "/nonexistent.png", "-qwindowtitle", "U", "--qwindowgeometry",
             "640x480", "-qmljsdebugger=port:4000", "-reverse", "--style=fusion", "-name", "N"},
            ""},
        ArgumentCase{
            "OursAmongQts", {"-qwindowtitle", "T", "--screen", "1", "-geometry", "9x9"}, ""},
        ArgumentCase{"UnknownAfterQts", {"-title", "T", "--bogus"}, Unknown("--bogus")},
        ArgumentCase{"AFileName", {"picture.png"}, Unknown("picture.png")},
        ArgumentCase{"QtsOptionWithoutItsValue", {"-display"}, Unknown("-display")},
        ArgumentCase{"NoSuchMonitor",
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
    return RunCommand(argv, WithSanitizerOptions(x.OnThisDisplay(Quiet(dir).env)), 30s);
  }

  QTemporaryDir dir;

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

// Covers the chosen monitor, whatever the pointer and a geometry option say, and takes keys at
// once: no click is needed.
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
        ChoiceCase{"PointersWithoutTheOption", {}, {0, 0, 1024, 768}, {1024, 0, 1280, 768}},
        // The geometry would put a small window on the other monitor.
        ChoiceCase{"GeometryOnTheOtherMonitor",
                   {"--screen", "left", "-geometry", "300x200+1500+100"},
                   {0, 0, 1024, 768},
                   {1024, 0, 1280, 768}},
        ChoiceCase{"SmallWindowGeometry",
                   {"-qwindowgeometry", "300x200+50+50"},
                   {0, 0, 1024, 768},
                   {1024, 0, 1280, 768}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
