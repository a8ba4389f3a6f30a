// The program as a Wayland client of headless GNOME Shell 43 and 48 and KWin 5.27 and 6,
// driven by keys through each desktop's own input interface: at whole and fractional scales, and
// across a live change of scale, its pictures equal vistrel-render's at the output's mode size,
// and --list-screens names the mode and the scale the desktop applies.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "desktop_session.h"
#include "file_text.h"
#include "rendered_picture.h"
#include "vistrel_on_xvfb.h"

namespace wayland {
namespace {

using namespace std::chrono_literals;
using e2e::ChildProcess;
using e2e::kStartTimeout;
using e2e::kStepTimeout;

using Starter = std::function<std::unique_ptr<DesktopSession>()>;

Starter DesktopNamed(const std::string& name) { return name == "Gnome" ? StartGnome : StartKwin; }

// Why the desktop cannot be tested here: not installed, or another version than those these
// tests were made on (how each starts headless, and takes keys and screenshots, changes between
// versions). Empty when it can.
std::string Untestable(const std::string& name) {
  const bool gnome = name == "Gnome";
  const std::string package = gnome ? "gnome-shell" : "kwin-wayland";
  const std::string made_on = gnome ? "GNOME Shell 43 or 48" : "KWin 5.27 or 6";
  const std::string version = InstalledVersion(package);
  if (version.empty()) {
    return package + " is not installed: these cases run on " + made_on +
           " (Debian 12's or 13's), which ./test.sh installs there";
  }
  const std::vector<std::string> known =
      gnome ? std::vector<std::string>{"43.", "48."} : std::vector<std::string>{"4:5.27.", "4:6."};
  if (std::none_of(known.begin(), known.end(),
                   [&](const std::string& v) { return version.starts_with(v); })) {
    return package + " " + version + " is not " + made_on +
           " (Debian 12's or 13's), the versions these cases were made on";
  }
  return gnome ? WhyGnomeCannotStart() : std::string();
}

#define SKIP_UNLESS_TESTABLE(name)                              \
  if (const std::string why = Untestable(name); !why.empty()) { \
    GTEST_SKIP() << why;                                        \
  }

// The program on a desktop at a given scale; its stderr is kept for the failure messages.
class VistrelOnDesktop {
 public:
  VistrelOnDesktop(const std::string& desktop, const std::string& scale)
      : name(desktop), session(DesktopNamed(desktop)()) {
    if (scale != "1") {
      EXPECT_TRUE(session->SetScale(scale)) << session->Log();
    }
    e2e::ProcessOptions options;
    options.env = e2e::WithSanitizerOptions(session->ClientEnvironment());
    // Every event the program gets is on its standard error: a key that does not work is seen to
    // have reached it or not.
    options.env.insert("WAYLAND_DEBUG", "client");
    options.stderr_path = log.filePath("vistrel.log").toStdString();
    app = std::make_unique<ChildProcess>(std::vector<std::string>{VISTREL_BINARY}, options);
  }

  // The program's own messages, without the protocol's: "[1234.567]  -> wl_surface@3.commit()",
  // or from libwayland 1.23 on "[1234.567] {Default Queue}  -> wl_surface#3.commit()".
  std::string Stderr() const {
    std::istringstream all(ReadFile(log.filePath("vistrel.log").toStdString()));
    std::string own;
    for (std::string line; std::getline(all, line);) {
      const auto close = line.find("] ");
      const bool protocol = line.starts_with("[") && close != std::string::npos &&
                            line.find_first_not_of(" .0123456789", 1) == close;
      if (!protocol) own += line + "\n";
    }
    return own;
  }

  // How often the program's connection has received a press of this key. An object is
  // "wl_keyboard@7", or from libwayland 1.23 on "wl_keyboard#7".
  int PressesReceived(int code) const {
    const std::string text = ReadFile(log.filePath("vistrel.log").toStdString());
    const std::regex press(R"(wl_keyboard[@#][0-9]+\.key\([0-9]+, [0-9]+, )" +
                           std::to_string(code) + R"(, 1\))");
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), press),
                             std::sregex_iterator()));
  }

  // The window's first frame: no pixel but black and the hint's red. The hint is gone for good
  // 2.4 s after the window first shows, and a loaded machine may take no screenshot in its
  // time: then a black screen with the program running for 3 s more will do, as the desktop
  // itself shows colour (GNOME's panel and background) or, on KWin, nothing at all.
  bool WaitForWindow() {
    const auto all_black_but_hint = [&] {
      last = session->Screenshot();
      return !last.isNull() && e2e::CountPixels(last, last.rect(), [](QRgb p) {
                                 return (p & 0xFFFFFFU) != 0 && !e2e::IsHintRed(p);
                               }) == 0;
    };
    if (!e2e::PollUntil([&] { return all_black_but_hint() || !app->Running(); }, kStartTimeout,
                        200ms) ||
        !app->Running()) {
      return false;
    }
    // Keys sent before the desktop gives the window the keyboard are lost; on KWin a black screen
    // is also what shows before the window maps.
    if (!e2e::PollUntil([&] { return HasKeyboard() || !app->Running(); }, kStartTimeout, 100ms) ||
        !app->Running()) {
      return false;
    }
    if (e2e::HintShown(last)) return true;
    std::this_thread::sleep_for(3s);
    return app->Running() && all_black_but_hint();
  }

  bool HasKeyboard() const {
    const std::string text = ReadFile(log.filePath("vistrel.log").toStdString());
    static const std::regex kEnter(R"(wl_keyboard[@#][0-9]+\.enter\()");
    return std::regex_search(text, kEnter);
  }

  // Waits until the output equals `expected`; the pixels differing in the last screenshot
  // otherwise (-1: another size).
  int WaitForPicture(const QImage& expected) {
    int differing = -1;
    e2e::PollUntil(
        [&] {
          last = session->Screenshot();
          differing = PixelsDiffering(last, expected);
          return differing == 0;
        },
        kStepTimeout, 100ms);
    return differing;
  }

  void GridAt21Pen1() {
    session->Key(keycode::kRightBracket);
    session->Key(keycode::kMinus);
    session->Key(keycode::k1);
  }

  std::string Describe(int differing, const std::string& step) const {
    return std::to_string(differing) + " pixels differ in " + std::to_string(last.width()) + "x" +
           std::to_string(last.height()) + "; saved " +
           e2e::SaveScreenshot(last, name + "-" + step) + "\n" + Stderr();
  }

  std::string name;
  QTemporaryDir log;
  std::unique_ptr<DesktopSession> session;
  std::unique_ptr<ChildProcess> app;
  QImage last;
};

constexpr const char* kNotPixelExact = "pixel-exact";

// The notice in red in the top strip over a grid: what a screen shows where the picture cannot
// be exact. The compositor resamples such a picture, so its lines are light rather than white.
bool GridUnderNotice(const QImage& s) {
  return !s.isNull() && e2e::CountPixels(s, QRect(0, 0, s.width(), 40), e2e::IsHintRed) >= 200 &&
         e2e::CountPixels(s, QRect(0, 100, s.width(), s.height() - 100), [](QRgb p) {
           return qRed(p) >= 0xA0 && qGreen(p) >= 0xA0 && qBlue(p) >= 0xA0;
         }) > 10000;
}

// The scale as a whole percentage, as the notice names it.
std::string NoticeLine(double scale) {
  return "vistrel: Your desktop scales this screen by " + std::to_string(std::lround(scale * 100)) +
         " %: the picture is not pixel-exact.";
}

std::string ProcFile(qint64 pid, const char* name) {
  return ReadFile("/proc/" + std::to_string(pid) + "/" + name);
}

long PeakKb(qint64 pid) {
  const std::string status = ProcFile(pid, "status");
  const auto at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// A window drawn in shared memory needs no OpenGL: neither Mesa nor LLVM is loaded, and the peak
// at 1920x1080 is the two 8 MB buffers the compositor reads in turn, and little else (measured
// without sanitizers).
void ExpectLight(qint64 pid) {
  const std::string maps = ProcFile(pid, "maps");
  for (const char* heavy : {"libLLVM", "libEGL_mesa", "_dri.so", "libgallium"}) {
    EXPECT_EQ(maps.find(heavy), std::string::npos) << heavy << " is loaded";
  }
  const long peak_kb = PeakKb(pid);
  ASSERT_GT(peak_kb, 0);
  std::cout << "VmHWM " << peak_kb << " kB\n";
#if !VISTREL_SANITIZED
  EXPECT_LE(peak_kb, 24 * 1024);
#endif
}

struct ScaleCase {
  const char* desktop;
  const char* scale;
};

std::string CaseName(const ScaleCase& c) {
  std::string scale = c.scale;
  std::replace(scale.begin(), scale.end(), '.', '_');
  return std::string(c.desktop) + "_Scale" + scale;
}

class DesktopScales : public ::testing::TestWithParam<ScaleCase> {};

// The grid at pen 1 and the circles over it are exactly vistrel-render's pictures at the mode
// size, with no notice; "q" ends the program.
TEST_P(DesktopScales, PicturesEqualTheRendererAtTheModeSize) {
  SKIP_UNLESS_TESTABLE(GetParam().desktop);
  VistrelOnDesktop v(GetParam().desktop, GetParam().scale);
  ASSERT_TRUE(v.WaitForWindow()) << v.Describe(-1, "start") << v.session->Log();
  const QSize mode = v.session->Mode();
  const std::string step = CaseName(GetParam());
  v.GridAt21Pen1();
  int d = v.WaitForPicture(Rendered(mode, "1"));
  EXPECT_EQ(d, 0) << v.Describe(d, step + "-grid");
  v.session->Key(keycode::k4);
  d = v.WaitForPicture(Rendered(mode, "1,4"));
  EXPECT_EQ(d, 0) << v.Describe(d, step + "-circles");
  EXPECT_EQ(v.Stderr().find(kNotPixelExact), std::string::npos) << v.Stderr();
  ExpectLight(v.app->Pid());
  v.session->Key(keycode::kQ);
  auto status = v.app->WaitFor(5s);
  if (!status && v.PressesReceived(keycode::kQ) == 0) {
    // Sent again only when the desktop never handed it over: a "q" the program got and did not
    // end on is the program's fault.
    std::cout << "q never reached the program; sent again\n";
    v.session->Key(keycode::kQ);
  }
  if (!status) status = v.app->WaitFor(kStepTimeout);
  ASSERT_TRUE(status.has_value()) << "still running after q, received "
                                  << v.PressesReceived(keycode::kQ) << " times\n"
                                  << v.Stderr();
  EXPECT_TRUE(status->ExitedWith(0)) << *status << "\n" << v.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopScales,
                         ::testing::Values(ScaleCase{"Gnome", "1"}, ScaleCase{"Gnome", "2"},
                                           ScaleCase{"Gnome", "1.5"}, ScaleCase{"Gnome", "1.25"},
                                           ScaleCase{"Kwin", "1"}, ScaleCase{"Kwin", "2"},
                                           ScaleCase{"Kwin", "1.5"}, ScaleCase{"Kwin", "1.25"}),
                         [](const auto& p) { return CaseName(p.param); });

class DesktopScaleOffThePixels : public ::testing::TestWithParam<const char*> {};

// At 175 % (1920x1080 is 1097x617 points; GNOME takes 1.7391304 instead, 1104x621 points) a
// picture may or may not map onto the pixels, by desktop and version: never a silently wrong
// one. Either the grid is exactly vistrel-render's
// with no notice, or the notice stands on standard error and in red over the grid.
TEST_P(DesktopScaleOffThePixels, IsExactOrSaysItIsNot) {
  SKIP_UNLESS_TESTABLE(GetParam());
  VistrelOnDesktop v(GetParam(), "1.75");
  ASSERT_TRUE(e2e::PollUntil([&] { return v.HasKeyboard() || !v.app->Running(); }, kStartTimeout))
      << v.Stderr() << v.session->Log();
  ASSERT_TRUE(v.app->Running()) << v.Stderr();
  v.GridAt21Pen1();
  const QImage exact = Rendered(v.session->Mode(), "1");
  bool is_exact = false;
  e2e::PollUntil(
      [&] {
        v.last = v.session->Screenshot();
        is_exact = PixelsDiffering(v.last, exact) == 0;
        return is_exact ||
               (GridUnderNotice(v.last) && v.Stderr().find(kNotPixelExact) != std::string::npos);
      },
      kStepTimeout);
  std::cout << (is_exact ? "exact\n" : "not exact\n");
  if (is_exact) {
    EXPECT_EQ(v.Stderr().find(kNotPixelExact), std::string::npos) << v.Stderr();
  } else {
    EXPECT_TRUE(GridUnderNotice(v.last)) << v.Describe(-1, "off-pixels");
    EXPECT_NE(v.Stderr().find(NoticeLine(v.session->Scale())), std::string::npos) << v.Stderr();
  }
  EXPECT_TRUE(v.app->Running()) << v.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopScaleOffThePixels, ::testing::Values("Gnome", "Kwin"),
                         [](const auto& p) { return std::string(p.param); });

class DesktopKeyBurst : public ::testing::TestWithParam<ScaleCase> {};

// Keys that each make a new picture, faster than the desktop shows frames: frames held back for
// the compositor still end on the last picture.
TEST_P(DesktopKeyBurst, EndsOnTheLastPictureWithNoExtraFrames) {
  SKIP_UNLESS_TESTABLE(GetParam().desktop);
  VistrelOnDesktop v(GetParam().desktop, GetParam().scale);
  ASSERT_TRUE(v.WaitForWindow()) << v.Describe(-1, "burst-start") << v.session->Log();
  const QSize mode = v.session->Mode();
  const std::string step = "burst-" + CaseName(GetParam());
  v.GridAt21Pen1();
  int d = v.WaitForPicture(Rendered(mode, "1"));
  ASSERT_EQ(d, 0) << v.Describe(d, step + "-grid");
  // An odd number of presses leaves the circles on.
  v.session->Keys(std::vector<int>(15, keycode::k4));
  d = v.WaitForPicture(Rendered(mode, "1,4"));
  EXPECT_EQ(d, 0) << v.Describe(d, step + "-circles");
  ExpectLight(v.app->Pid());
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopKeyBurst,
                         ::testing::Values(ScaleCase{"Kwin", "2"}, ScaleCase{"Kwin", "1.5"},
                                           ScaleCase{"Gnome", "2"}),
                         [](const auto& p) { return CaseName(p.param); });

class DesktopLiveChange : public ::testing::TestWithParam<const char*> {};

// Into a fractional scale and out again while the program runs: each time the picture becomes
// the exact one for the new scale, and keys still reach the window.
TEST_P(DesktopLiveChange, IntoAndOutOfAFractionalScale) {
  SKIP_UNLESS_TESTABLE(GetParam());
  VistrelOnDesktop v(GetParam(), "1");
  ASSERT_TRUE(v.WaitForWindow()) << v.Describe(-1, "change-start") << v.session->Log();
  const QSize mode = v.session->Mode();
  v.GridAt21Pen1();
  int d = v.WaitForPicture(Rendered(mode, "1"));
  ASSERT_EQ(d, 0) << v.Describe(d, "change-1");
  ASSERT_TRUE(v.session->SetScale("1.5")) << v.session->Log();
  d = v.WaitForPicture(Rendered(mode, "1"));
  EXPECT_EQ(d, 0) << v.Describe(d, "change-1_5");
  v.session->Key(keycode::k4);
  d = v.WaitForPicture(Rendered(mode, "1,4"));
  EXPECT_EQ(d, 0) << v.Describe(d, "change-1_5-keys");
  ASSERT_TRUE(v.session->SetScale("1")) << v.session->Log();
  d = v.WaitForPicture(Rendered(mode, "1,4"));
  EXPECT_EQ(d, 0) << v.Describe(d, "change-back-1");
  v.session->Key(keycode::k5);
  d = v.WaitForPicture(Rendered(mode, "1,4,5"));
  EXPECT_EQ(d, 0) << v.Describe(d, "change-back-1-keys");
  EXPECT_EQ(v.Stderr().find(kNotPixelExact), std::string::npos) << v.Stderr();
  EXPECT_TRUE(v.app->Running()) << v.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopLiveChange, ::testing::Values("Gnome", "Kwin"),
                         [](const auto& p) { return std::string(p.param); });

class DesktopListScreens : public ::testing::TestWithParam<const char*> {};

// The mode in pixels and the scale the desktop applies, not the whole scale it tells clients.
TEST_P(DesktopListScreens, NamesTheModeAndTheTrueScale) {
  SKIP_UNLESS_TESTABLE(GetParam());
  const std::unique_ptr<DesktopSession> session = DesktopNamed(GetParam())();
  for (const char* scale : {"1", "1.25", "1.5", "2"}) {
    SCOPED_TRACE(scale);
    if (std::string(scale) != "1") {
      ASSERT_TRUE(session->SetScale(scale)) << session->Log();
    }
    std::string expected = "1: " + session->OutputName() + ", 1920x1080 pixels at 0,0, scale " +
                           std::string(scale) + "\n";
    e2e::CommandResult listed;
    // The new scale reaches clients a moment after the desktop has said yes.
    e2e::PollUntil(
        [&] {
          listed = e2e::RunCommand({VISTREL_BINARY, "--list-screens"},
                                   e2e::WithSanitizerOptions(session->ClientEnvironment()));
          return listed.out == expected;
        },
        kStepTimeout, 200ms);
    EXPECT_TRUE(listed.Ok()) << listed.err;
    EXPECT_EQ(listed.out, expected) << listed.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopListScreens, ::testing::Values("Gnome", "Kwin"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace wayland

// QtDBus wants an application object for its connections.
int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == wayland::kFakeKeysOption) {
    std::vector<int> codes;
    for (int i = 2; i < argc; ++i) codes.push_back(std::atoi(argv[i]));
    return wayland::SendKwinFakeKeys(codes);
  }
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
