// The program as a Wayland client of a headless Weston: it starts, shows its full-screen
// window with the hint, keeps running, and ends on SIGTERM without a crash. Headless Weston has
// no input device, so no key can be sent there.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <thread>

#include "file_text.h"
#include "xvfb_support.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using e2e::ChildProcess;
using e2e::PollUntil;
using e2e::ProcessOptions;

// The environment of a Wayland client of the compositor at `socket`, with no X display.
QProcessEnvironment WaylandClient(const fs::path& runtime, const std::string& socket) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  env.insert("WAYLAND_DISPLAY", QString::fromStdString(socket));
  return env;
}

// The compositor's output through its screenshooter; a null image if none could be taken.
QImage Screenshot(const fs::path& runtime, const std::string& socket, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  ProcessOptions options;
  options.env = WaylandClient(runtime, socket);
  options.working_directory = dir;
  ChildProcess shooter({"weston-screenshooter"}, options);
  if (!shooter.WaitFor(5s)) return {};
  for (const auto& entry : fs::directory_iterator(dir)) {
    QImage image(QString::fromStdString(entry.path().string()));
    if (!image.isNull()) return image.convertToFormat(QImage::Format_RGB32);
  }
  return {};
}

TEST(Wayland, StartsFullScreenWithTheHintAndEndsCleanly) {
  // Only its owner may use it, as a runtime directory must be.
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const fs::path runtime = temp.path().toStdString();
  const std::string socket = "vistrel-" + std::to_string(::getpid());
  const fs::path weston_log = runtime / "weston.log";

  // Weston 14's desktop shell moves a full-screen window below its panel at the window's second
  // frame (its own terminal too). With no panel nothing else may cover the output, and a
  // background of a colour the program never draws shows any pixel the window leaves uncovered.
  const fs::path config = runtime / "weston.ini";
  WriteFile(config, "[shell]\npanel-position=none\nbackground-color=0xff405060\n");

  ProcessOptions compositor;
  compositor.env.remove("DISPLAY");
  compositor.env.remove("WAYLAND_DISPLAY");
  compositor.env.insert("XDG_RUNTIME_DIR", temp.path());
  compositor.stdout_path = weston_log;
  compositor.stderr_path = weston_log;
  // Pixman, so that the output holds real pixels for the screenshooter; --debug allows it.
  ChildProcess weston(
      {"weston", "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0",
       "--use-pixman", "--debug", "--width=1280", "--height=720", "--config=" + config.string()},
      compositor);
  ASSERT_TRUE(PollUntil([&] { return fs::exists(runtime / socket); }, 20s))
      << "weston did not start: " << ReadFile(weston_log);

  const fs::path app_log = runtime / "vistrel.log";
  ProcessOptions options;
  options.env = e2e::WithSanitizerOptions(WaylandClient(runtime, socket));
  options.stderr_path = app_log;
  ChildProcess app({VISTREL_BINARY}, options);

  // Its window fills the output, black, with the red hint in the middle.
  QImage shot;
  const bool shown = PollUntil(
      [&] {
        shot = Screenshot(runtime, socket, runtime / "shots");
        if (shot.isNull()) return false;
        // Nothing of the desktop left: every pixel black or the hint's red.
        const int other = e2e::CountPixels(
            shot, shot.rect(), [](QRgb p) { return (p & 0xFFFFFFU) != 0 && !e2e::IsHintRed(p); });
        return other == 0 && e2e::HintShown(shot);
      },
      e2e::kStartTimeout, 100ms);
  EXPECT_TRUE(shown) << "no full-screen window with the hint; saved "
                     << e2e::SaveScreenshot(shot, "wayland") << "; vistrel: " << ReadFile(app_log);

  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(app.Running()) << "ended: " << *app.WaitFor(0ms) << "; " << ReadFile(app_log);
  ::kill(static_cast<pid_t>(app.Pid()), SIGTERM);
  const auto status = app.WaitFor(10s);
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
  EXPECT_TRUE(status->signal == SIGTERM || status->ExitedWith(0)) << *status;
  const std::string log = ReadFile(app_log);
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  std::cout << "wayland: vistrel stderr: " << (log.empty() ? "(empty)" : log) << std::endl;
}

}  // namespace
}  // namespace reliability
