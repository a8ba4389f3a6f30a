/*
 * Runs a headless sway for tests out of a temporary directory that holds its config, log and
 * sockets. The constructor writes the config, starts the process, waits for the IPC socket and
 * only then adds the further outputs, since that is done by messages. Messages, keys and
 * screenshots go through swaymsg, wtype and grim, whose environment is built for each call from
 * the socket names found in the directory. A failed start throws, a failed message or key is a
 * test failure, and a failed screenshot is a null image.
 */
#include "sway_session.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "file_text.h"
#include "test_user.h"

namespace wayland {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kUser = "vistrel-sway";

// The user sway runs as when the test runs as root; made on first use.
const passwd* SwayUser() { return TestUser(kUser); }

std::string OutputLine(int index, const OutputSetup& setup, int x) {
  return "output " + SwaySession::OutputName(index) + " mode " +
         std::to_string(setup.mode.width()) + "x" + std::to_string(setup.mode.height()) +
         " position " + std::to_string(x) + ",0 scale " + setup.scale + " transform " +
         setup.transform + "\n";
}
}  // namespace

SwaySession::SwaySession(const std::vector<OutputSetup>& outputs) {
  if (!runtime_.isValid()) throw std::runtime_error("no temporary directory");
  const fs::path dir = runtime_.path().toStdString();
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  const passwd* user = SwayUser();
  // A null user means sway runs as the test's own user, with neither this chown nor setpriv.
  // Otherwise sway needs to own the directory to make its sockets in it.
  if (user != nullptr && ::chown(dir.c_str(), user->pw_uid, user->pw_gid) != 0) {
    throw std::runtime_error("cannot hand " + dir.string() + " to " + kUser);
  }
  {
    // The enclosing block closes the stream, so the whole config is written before sway reads it.
    std::ofstream config(dir / "config");
    config << "default_border none\nfocus_follows_mouse no\n";
    // Outputs beyond the first are made once sway runs; their places are set here already.
    int x = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      config << OutputLine(static_cast<int>(i), outputs[i], x);
      // Two outputs 1920 wide start at 0 and 1920; at scale 2 the first covers only 960, which
      // leaves a gap, not an overlap.
      x += outputs[i].mode.width();  // wide enough apart at any scale
    }
  }
  // The file still belongs to the test's user: the read bit for others lets sway open it after the
  // change of user.
  fs::permissions(dir / "config", fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_read);
  e2e::ProcessOptions options;
  // Built from nothing, so no DISPLAY or WAYLAND_DISPLAY of the test's own is passed on.
  options.env = QProcessEnvironment();
  options.env.insert("PATH", "/usr/bin:/bin");
  options.env.insert("XDG_RUNTIME_DIR", runtime_.path());
  options.env.insert("WLR_BACKENDS", "headless");
  options.env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
  options.env.insert("WLR_RENDERER", "pixman");
  options.stdout_path = dir / "sway.log";
  options.stderr_path = dir / "sway.log";
  std::vector<std::string> argv;
  if (user != nullptr) {
    argv = {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
            "--regid=" + std::to_string(user->pw_gid), "--clear-groups", "--"};
  }
  argv.insert(argv.end(), {"sway", "--config", (dir / "config").string()});
  sway_ = std::make_unique<e2e::ChildProcess>(argv, options);
  const bool up = e2e::PollUntil(
      [&] {
        // An early exit ends the wait at once instead of after 20 s; the check below then throws
        // with the log.
        if (!sway_->Running()) return true;
        for (const auto& entry : fs::directory_iterator(dir)) {
          if (entry.path().filename().string().starts_with("sway-ipc.")) return true;
        }
        return false;
      },
      20s, 50ms);
  if (!up || !sway_->Running()) throw std::runtime_error("sway did not start: " + Log());
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    Message({"create_output"});
    SetOutput(static_cast<int>(i), outputs[i]);
  }
}

// Ends the process object before any member is destroyed, the directory included, whatever their
// order in the class.
SwaySession::~SwaySession() { sway_.reset(); }

QProcessEnvironment SwaySession::ClientEnvironment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.insert("XDG_RUNTIME_DIR", runtime_.path());
  // sway names its socket itself: the first free wayland-N.
  for (const auto& entry : fs::directory_iterator(runtime_.path().toStdString())) {
    const std::string name = entry.path().filename().string();
    // The lock file beside the socket, wayland-1.lock for wayland-1, would otherwise be taken for
    // the display's name.
    if (name.starts_with("wayland-") && !name.ends_with(".lock")) {
      env.insert("WAYLAND_DISPLAY", QString::fromStdString(name));
    }
    if (name.starts_with("sway-ipc.")) {
      // A full path, while WAYLAND_DISPLAY is a bare name that clients look up in XDG_RUNTIME_DIR.
      env.insert("SWAYSOCK", QString::fromStdString(entry.path().string()));
    }
  }
  return env;
}

e2e::CommandResult SwaySession::Message(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"swaymsg"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto result = e2e::RunCommand(argv, ClientEnvironment());
  EXPECT_TRUE(result.Ok()) << "swaymsg: " << result.out << result.err;
  return result;
}

// Sends no position, which stays as the config set it.
void SwaySession::SetOutput(int index, const OutputSetup& setup) const {
  Message({"output", OutputName(index), "mode",
           std::to_string(setup.mode.width()) + "x" + std::to_string(setup.mode.height()), "scale",
           setup.scale, "transform", setup.transform});
}

void SwaySession::Key(const std::string& keysym) const {
  // Each wtype brings its own virtual keyboard: the seat has none before it. The pause lets
  // the client bind the new keyboard before the key arrives, or the key is lost.
  const auto result = e2e::RunCommand({"wtype", "-s", "300", "-k", keysym}, ClientEnvironment());
  EXPECT_TRUE(result.Ok()) << "wtype " << keysym << ": " << result.err;
  std::this_thread::sleep_for(150ms);
}

QImage SwaySession::Screenshot(int index) const {
  const auto result =
      e2e::RunCommand({"grim", "-t", "png", "-o", OutputName(index), "-"}, ClientEnvironment());
  if (!result.Ok()) return {};
  QImage image;
  image.loadFromData(QByteArray(result.out.data(), static_cast<qsizetype>(result.out.size())),
                     "PNG");
  return image.convertToFormat(QImage::Format_RGB32);
}

std::string SwaySession::Log() const {
  return ReadFile(runtime_.path().toStdString() + "/sway.log");
}

}  // namespace wayland
