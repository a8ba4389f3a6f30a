#include "desktop_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>
#include <QVariantMap>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fake-input-client.h"
#include "file_text.h"
#include "screen_checks.h"
#include "test_user.h"

namespace wayland {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::ChildProcess;
using e2e::PollUntil;
using e2e::ProcessOptions;

constexpr const char* kUser = "vistrel-desktop";
constexpr auto kStartTimeout = 60s;

// The user the desktops run as when the test runs as root; made on first use.
const passwd* DesktopUser() { return TestUser(kUser); }

// argv run as the desktop's user.
std::vector<std::string> AsUser(std::vector<std::string> argv) {
  const passwd* user = DesktopUser();
  if (user == nullptr) return argv;
  std::vector<std::string> prefixed = {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                                       "--regid=" + std::to_string(user->pw_gid), "--clear-groups",
                                       "--"};
  prefixed.insert(prefixed.end(), argv.begin(), argv.end());
  return prefixed;
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Everything the desktop writes, owned by its user; the test (root) reads it all the same.
void HandToUser(const fs::path& dir) {
  const passwd* user = DesktopUser();
  if (user == nullptr) return;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (::lchown(entry.path().c_str(), user->pw_uid, user->pw_gid) != 0) {
      throw std::runtime_error("cannot hand " + entry.path().string() + " to " + kUser);
    }
  }
  if (::chown(dir.c_str(), user->pw_uid, user->pw_gid) != 0) {
    throw std::runtime_error("cannot hand " + dir.string() + " to " + kUser);
  }
}

// A bus of the desktop's own that the test, another user when root, may use too.
std::string BusConfig(const std::string& type, const fs::path& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>" +
         type + "</type><listen>unix:path=" + socket.string() + "</listen><auth>EXTERNAL</auth>" +
         (type == "session" ? "<standard_session_servicedirs/>" : "") +
         "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
         "</policy></busconfig>\n";
}

// Why the desktop's user may not have a mount namespace of its own: empty when it may. Root
// may; an ordinary user takes a user namespace, which a chroot refuses.
std::string WhyNoMountNamespace() {
  if (DesktopUser() != nullptr) return {};
  const auto probe = e2e::RunCommand({"unshare", "--user", "--map-current-user", "--mount", "true"},
                                     QProcessEnvironment::systemEnvironment());
  return probe.Ok() ? std::string() : probe.err.empty() ? std::string("refused") : probe.err;
}

// The parts both desktops share: a runtime directory of their user, a system and a session bus.
class Base : public DesktopSession {
 protected:
  Base() {
    if (!runtime_.isValid()) throw std::runtime_error("no temporary directory");
    dir_ = runtime_.path().toStdString();
    fs::create_directories(dir_ / "home");
    WriteFile(dir_ / "system.conf", BusConfig("system", dir_ / "system_bus"));
    WriteFile(dir_ / "session.conf", BusConfig("session", dir_ / "session_bus"));
  }

  // The buses; the desktop's files must be in place, as they are handed to its user here.
  void StartBuses() {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace);
    HandToUser(dir_);
    ProcessOptions options;
    options.env = BaseEnvironment();
    options.stdout_path = dir_ / "bus.log";
    options.stderr_path = dir_ / "bus.log";
    system_bus_ = std::make_unique<ChildProcess>(
        AsUser({"dbus-daemon", "--nofork", "--config-file=" + (dir_ / "system.conf").string()}),
        options);
    session_bus_ = std::make_unique<ChildProcess>(
        AsUser({"dbus-daemon", "--nofork", "--config-file=" + (dir_ / "session.conf").string()}),
        options);
    if (!PollUntil(
            [&] { return fs::exists(dir_ / "system_bus") && fs::exists(dir_ / "session_bus"); },
            10s)) {
      throw std::runtime_error("the buses did not start: " + ReadFile((dir_ / "bus.log").string()));
    }
    bus_name_ = "desktop-" + std::to_string(reinterpret_cast<quintptr>(this));
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(SessionBusAddress(), QString::fromStdString(bus_name_)));
    if (!bus_->isConnected()) {
      throw std::runtime_error("cannot reach the session bus: " +
                               bus_->lastError().message().toStdString());
    }
  }

  ~Base() override {
    if (bus_) {
      bus_.reset();
      QDBusConnection::disconnectFromBus(QString::fromStdString(bus_name_));
    }
  }

  QString SessionBusAddress() const {
    return QString::fromStdString("unix:path=" + (dir_ / "session_bus").string());
  }

  // What the desktop and its clients see: no X display, the buses and directories of their own.
  QProcessEnvironment BaseEnvironment() const {
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", QString::fromStdString((dir_ / "home").string()));
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir_ / "home/.config").string()));
    env.insert("DBUS_SESSION_BUS_ADDRESS", SessionBusAddress());
    env.insert("DBUS_SYSTEM_BUS_ADDRESS",
               QString::fromStdString("unix:path=" + (dir_ / "system_bus").string()));
    // No accessibility bus: it is one more service to wait for, and stalls a start now and then.
    env.insert("NO_AT_BRIDGE", "1");
    env.insert("GTK_A11Y", "none");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "0");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    return env;
  }

  QProcessEnvironment ClientEnvironmentOn(const QString& socket) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("WAYLAND_DISPLAY", socket);
    env.insert("DBUS_SESSION_BUS_ADDRESS", SessionBusAddress());
    return env;
  }

  std::string LogOf(const std::string& file) const { return ReadFile((dir_ / file).string()); }

  QTemporaryDir runtime_;
  fs::path dir_;
  std::unique_ptr<ChildProcess> system_bus_;
  std::unique_ptr<ChildProcess> session_bus_;
  std::string bus_name_;
  std::unique_ptr<QDBusConnection> bus_;
};

QVariant Unwrapped(const QVariant& value) {
  return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

// --- GNOME Shell 43 and 48 ------------------------------------------------------------------

constexpr const char* kGnomeSocket = "wayland-gnome";

// A number as gdbus and the tests write it, whatever the locale.
double Number(const std::string& text) {
  return QByteArray::fromStdString(text).trimmed().toDouble();
}

// Of a list of numbers as gdbus shows them ("1.0, 1.2413793, 1.5"), the one within an eighth of
// `wanted` nearest it, as shown; empty when none is.
std::string NearestOf(const std::string& list, double wanted) {
  std::string nearest;
  double best = 0.125;
  std::istringstream items(list);
  for (std::string item; std::getline(items, item, ',');) {
    const double value = Number(item);
    if (std::abs(value - wanted) < best) {
      best = std::abs(value - wanted);
      nearest = item.substr(item.find_first_not_of(' '));
    }
  }
  return nearest;
}

class GnomeSession final : public Base {
 public:
  GnomeSession() {
    // Fractional scales only with this experimental feature; settings from a key file, so that
    // no settings service is needed.
    WriteFile(dir_ / "home/.config/glib-2.0/settings/keyfile",
              "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n"
              "[org/gnome/desktop/interface]\ntoolkit-accessibility=false\n"
              "[org/gnome/desktop/a11y/applications]\nscreen-reader-enabled=false\n"
              // A background no picture of the program has: the window is seen when it covers it.
              "[org/gnome/desktop/background]\npicture-options='none'\nprimary-color='#336699'\n");
    StartBuses();
    ProcessOptions options;
    options.env = BaseEnvironment();
    options.env.insert("GSETTINGS_BACKEND", "keyfile");
    options.env.insert("XDG_SESSION_TYPE", "wayland");
    options.stdout_path = dir_ / "gnome-shell.log";
    options.stderr_path = dir_ / "gnome-shell.log";
    std::vector<std::string> shell =
        AsUser({"gnome-shell", "--headless", "--wayland", "--no-x11", "--wayland-display",
                kGnomeSocket, "--virtual-monitor", "1920x1080"});
    // Without logind mutter 43 asks systemd for the session, finds none and gives up:
    // /run/systemd is hidden from it in a mount namespace of its own. In a chroot the root is no
    // mount point and cannot be made private; /run then is, and nothing is mounted until one of
    // them is. Where there is no /run/systemd (a chroot's fresh /run) there is nothing to hide.
    // A chroot refuses an unprivileged user the namespace; mutter 48 starts all the same.
    std::vector<std::string> argv;
    if (fs::exists("/run/systemd") && WhyNoMountNamespace().empty()) {
      argv = {"unshare"};
      if (DesktopUser() == nullptr) argv.insert(argv.end(), {"--user", "--map-current-user"});
      argv.insert(argv.end(),
                  {"--mount", "--propagation", "unchanged", "--", "sh", "-c",
                   "{ mount --make-rprivate / 2>/dev/null || mount --make-rprivate /run; } "
                   "&& mount -t tmpfs tmpfs /run/systemd; exec \"$@\"",
                   "sh"});
    }
    argv.insert(argv.end(), shell.begin(), shell.end());
    shell_ = std::make_unique<ChildProcess>(argv, options);
  }

  // False when the start stalled; the caller tries once more.
  bool WaitUntilReady() {
    const bool started = PollUntil(
        [&] {
          return !shell_->Running() || (Log().find("GNOME Shell started") != std::string::npos &&
                                        fs::exists(dir_ / kGnomeSocket));
        },
        kStartTimeout, 100ms);
    if (!started || !shell_->Running()) return false;
    // It starts in the overview, which would lie over the window.
    return CloseOverview() && MakeKeyboard();
  }

  QSize Mode() const override { return {1920, 1080}; }
  std::string OutputName() const override { return "Meta-0"; }
  QProcessEnvironment ClientEnvironment() const override {
    return ClientEnvironmentOn(kGnomeSocket);
  }

  bool SetScale(const std::string& scale) override {
    // gdbus shows and takes the nested configuration as text, which QtDBus would need types for.
    const QProcessEnvironment env = ClientEnvironment();
    const auto state = e2e::RunCommand(
        {"gdbus", "call", "--session", "-d", "org.gnome.Mutter.DisplayConfig", "-o",
         "/org/gnome/Mutter/DisplayConfig", "-m", "org.gnome.Mutter.DisplayConfig.GetCurrentState"},
        env);
    static const std::regex kSerial(R"(^\(uint32 ([0-9]+),)");
    // The mode's preferred scale, then those it supports.
    static const std::regex kScales(
        R"('1920x1080@60\.000', 1920, 1080, [0-9.]+, [0-9.]+, \[([0-9., ]*)\])");
    std::smatch serial;
    std::smatch scales;
    if (!state.Ok() || !std::regex_search(state.out, serial, kSerial) ||
        !std::regex_search(state.out, scales, kScales)) {
      last_error_ = "GetCurrentState: " + state.out + state.err;
      return false;
    }
    // Mutter takes only scales that leave the mode a whole number of points; its settings offer
    // the one nearest each quarter, as GNOME's display settings do ("175 %" is 1.7391304).
    const std::string applied = NearestOf(scales[1].str(), Number(scale));
    if (applied.empty()) {
      last_error_ = "no scale near " + scale + " among " + scales[1].str() + "\n";
      return false;
    }
    const auto result = e2e::RunCommand(
        {"gdbus", "call", "--session", "-d", "org.gnome.Mutter.DisplayConfig", "-o",
         "/org/gnome/Mutter/DisplayConfig", "-m",
         "org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig", serial[1].str(), "1",
         "[(0, 0, " + applied + ", 0, true, [('Meta-0', '1920x1080@60.000', @a{sv} {})])]",
         "@a{sv} {}"},
        env);
    last_error_ = result.err;
    if (result.Ok()) scale_ = Number(applied);
    return result.Ok();
  }

  void Keys(const std::vector<int>& codes) override {
    for (const int code : codes) {
      for (const bool pressed : {true, false}) {
        Call("org.gnome.Mutter.RemoteDesktop", remote_session_,
             "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeycode",
             {QVariant::fromValue(uint(code)), pressed});
      }
    }
    std::this_thread::sleep_for(100ms);
  }

  QImage Screenshot() override {
    const QString path = QString::fromStdString((dir_ / "shot.png").string());
    QFile::remove(path);
    const auto reply = Call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                            "org.gnome.Shell.Screenshot", "Screenshot", {false, false, path});
    if (!reply || reply->arguments().isEmpty() || !reply->arguments().at(0).toBool()) return {};
    QImage image(path);
    return image.convertToFormat(QImage::Format_RGB32);
  }

  std::string Log() const override { return LogOf("gnome-shell.log") + last_error_; }

 private:
  std::optional<QDBusMessage> Call(const QString& service, const QString& path,
                                   const QString& interface, const QString& method,
                                   const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    const QDBusMessage reply = bus_->call(message, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
      last_error_ = (method + ": " + reply.errorMessage() + "\n").toStdString();
      return std::nullopt;
    }
    return reply;
  }

  bool CloseOverview() {
    const auto set =
        Call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
             {"org.gnome.Shell", "OverviewActive", QVariant::fromValue(QDBusVariant(false))});
    if (!set) return false;
    return PollUntil(
        [&] {
          const auto got =
              Call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                   {"org.gnome.Shell", "OverviewActive"});
          return got && !got->arguments().isEmpty() && !Unwrapped(got->arguments().at(0)).toBool();
        },
        10s, 200ms);
  }

  // Screenshots are granted only to a few bus names, this one among them; keys come through a
  // remote-desktop session, whose first event only makes its virtual keyboard.
  bool MakeKeyboard() {
    if (!bus_->registerService("org.gnome.Screenshot")) {
      last_error_ = "cannot own org.gnome.Screenshot\n";
      return false;
    }
    const auto made = Call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                           "org.gnome.Mutter.RemoteDesktop", "CreateSession", {});
    if (!made || made->arguments().isEmpty()) return false;
    remote_session_ = made->arguments().at(0).value<QDBusObjectPath>().path();
    if (!Call("org.gnome.Mutter.RemoteDesktop", remote_session_,
              "org.gnome.Mutter.RemoteDesktop.Session", "Start", {})) {
      return false;
    }
    Keys({keycode::kLeftShift});
    return true;
  }

  std::unique_ptr<ChildProcess> shell_;
  QString remote_session_;
  std::string last_error_;
};

// --- KWin 5.27 and 6 -------------------------------------------------------------------------

constexpr const char* kKwinSocket = "wayland-kwin";

// Keys through KWin's fake-input protocol. KWin offers it only to clients whose executable it
// can read, which a test running as root is not: the test runs itself as the desktop's user.
class FakeKeyboard {
 public:
  FakeKeyboard() {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return;
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &kListener, this);
    wl_display_roundtrip(display_);
    wl_registry_destroy(registry);
    if (input_ != nullptr) {
      org_kde_kwin_fake_input_authenticate(input_, "Vistrel tests", "keys for the program");
      wl_display_roundtrip(display_);
    }
  }
  ~FakeKeyboard() {
    if (input_ != nullptr) org_kde_kwin_fake_input_destroy(input_);
    if (display_ != nullptr) wl_display_disconnect(display_);
  }
  FakeKeyboard(const FakeKeyboard&) = delete;
  FakeKeyboard& operator=(const FakeKeyboard&) = delete;

  bool Ready() const { return input_ != nullptr; }
  void Key(int code) {
    if (input_ == nullptr) return;
    org_kde_kwin_fake_input_keyboard_key(input_, uint32_t(code), WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(input_, uint32_t(code), WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_roundtrip(display_);
  }

 private:
  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
    auto* self = static_cast<FakeKeyboard*>(data);
    // Version 4 is the first with keys.
    if (std::string(interface) == org_kde_kwin_fake_input_interface.name && version >= 4) {
      self->input_ = static_cast<org_kde_kwin_fake_input*>(
          wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
  }
  static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kListener = {OnGlobal, OnGlobalRemove};

  wl_display* display_ = nullptr;
  org_kde_kwin_fake_input* input_ = nullptr;
};

// KWin 5 renders its virtual output with OpenGL on the software rasteriser and offers its
// screenshot interface; KWin 6 does that only where there is a GPU render node, and its
// fallback has no screenshot interface. KWin 6 therefore shows its output as a window of the
// same size on a private X server (its X11-windowed backend), whose screen is the output pixel
// for pixel.
bool KwinIsWindowed() { return MajorVersion(InstalledVersion("kwin-wayland")) >= 6; }

class KwinSession final : public Base {
 public:
  KwinSession() {
    // Debian's binary carries a file capability that a container may refuse to grant: a plain
    // copy runs anywhere.
    fs::copy_file("/usr/bin/kwin_wayland", dir_ / "kwin_wayland");
    StartBuses();
    ProcessOptions options;
    options.env = BaseEnvironment();
    options.env.insert("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1");
    options.env.insert("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1");
    options.env.insert("XDG_SESSION_TYPE", "wayland");
    options.stdout_path = dir_ / "kwin.log";
    options.stderr_path = dir_ / "kwin.log";
    std::vector<std::string> argv = {(dir_ / "kwin_wayland").string()};
    if (KwinIsWindowed()) {
      // The server takes any local client, so KWin as the desktop's user may draw on it too.
      xvfb_ = std::make_unique<e2e::XvfbSession>(XvfbOptions::Screen(1920, 1080));
      options.env.insert("DISPLAY", QString::fromStdString(xvfb_->Display()));
      argv.insert(argv.end(), {"--x11-display", xvfb_->Display()});
    } else {
      // OpenGL on the software rasteriser: software compositing offers no screenshots.
      options.env.insert("KWIN_COMPOSE", "O2");
      argv.push_back("--virtual");
    }
    argv.insert(argv.end(), {"--width", "1920", "--height", "1080", "--no-lockscreen", "--socket",
                             kKwinSocket});
    kwin_ = std::make_unique<ChildProcess>(AsUser(argv), options);
  }

  ~KwinSession() override {
    // The server goes last: KWin is its client.
    kwin_.reset();
    xvfb_.reset();
  }

  bool WaitUntilReady() {
    const bool up = PollUntil(
        [&] { return !kwin_->Running() || (fs::exists(dir_ / kKwinSocket) && CoversTheScreen()); },
        kStartTimeout, 200ms);
    return up && kwin_->Running();
  }

  QSize Mode() const override { return {1920, 1080}; }
  std::string OutputName() const override { return xvfb_ ? "X11-0" : "Virtual-0"; }
  QProcessEnvironment ClientEnvironment() const override {
    return ClientEnvironmentOn(kKwinSocket);
  }

  bool SetScale(const std::string& scale) override {
    // kscreen-doctor speaks to KWin's output management on Qt's own Wayland connection, in
    // its own process, as the desktop's user: KWin offers that protocol only to a client whose
    // executable it can read.
    QProcessEnvironment env = ClientEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("KSCREEN_BACKEND_INPROCESS", "1");
    env.insert("HOME", QString::fromStdString((dir_ / "home").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir_ / "home/.config").string()));
    const auto result = e2e::RunCommand(
        AsUser({"kscreen-doctor", "output." + OutputName() + ".scale." + scale}), env, 30000ms);
    last_error_ = result.out + result.err;
    if (result.Ok()) scale_ = Number(scale);
    return result.Ok();
  }

  void Keys(const std::vector<int>& codes) override {
    std::vector<std::string> argv = {fs::read_symlink("/proc/self/exe").string(), kFakeKeysOption};
    for (const int code : codes) argv.push_back(std::to_string(code));
    const auto sent = e2e::RunCommand(AsUser(argv), ClientEnvironment());
    EXPECT_TRUE(sent.Ok()) << "fake-input keys: " << sent.err;
    std::this_thread::sleep_for(100ms);
  }

  QImage Screenshot() override {
    if (!xvfb_) return CaptureScreen();
    try {
      return xvfb_->Capture();
    } catch (const std::exception& e) {
      last_error_ = std::string("X screenshot: ") + e.what() + "\n";
      return {};
    }
  }

  std::string Log() const override { return LogOf("kwin.log") + last_error_; }

 private:
  // KWin's output is shown once its window hides the server's white root; KWin 5's once its
  // screenshot interface answers.
  bool CoversTheScreen() {
    const QImage shot = Screenshot();
    if (shot.isNull()) return false;
    if (!xvfb_) return true;
    const int white =
        e2e::CountPixels(shot, shot.rect(), [](QRgb p) { return (p & 0xFFFFFFU) == 0xFFFFFFU; });
    return white < shot.width() * shot.height() / 2;
  }

  QImage CaptureScreen() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    QDBusPendingCall pending = [&] {
      QDBusMessage message = QDBusMessage::createMethodCall(
          "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureScreen");
      QVariantMap options;
      options["native-resolution"] = true;
      message.setArguments({QString::fromStdString(OutputName()), options,
                            QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))});
      return bus_->asyncCall(message, 20000);
    }();
    ::close(fds[1]);
    // The pixels come down the pipe while the answer says how many there are; the pipe never
    // ends while QtDBus keeps its copy of our end, so the count says when all have come.
    QByteArray data;
    QVariantMap result;
    qsizetype expected = -1;
    char chunk[65536];
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (expected < 0 && pending.isFinished()) {
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
          last_error_ = "CaptureScreen: " + reply.errorMessage().toStdString() + "\n";
          break;
        }
        result = qdbus_cast<QVariantMap>(reply.arguments().at(0));
        expected = qsizetype(Unwrapped(result.value("stride")).toInt()) *
                   Unwrapped(result.value("height")).toInt();
      }
      if (expected >= 0 && data.size() >= expected) break;
      pollfd readable = {fds[0], POLLIN, 0};
      if (::poll(&readable, 1, 50) < 0) break;
      if (readable.revents == 0) continue;
      const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
      if (got <= 0) break;
      data.append(chunk, got);
    }
    ::close(fds[0]);
    const int width = Unwrapped(result.value("width")).toInt();
    const int height = Unwrapped(result.value("height")).toInt();
    const int stride = Unwrapped(result.value("stride")).toInt();
    const auto format = static_cast<QImage::Format>(Unwrapped(result.value("format")).toInt());
    if (width <= 0 || height <= 0 || data.size() < qsizetype(stride) * height) {
      last_error_ = "CaptureScreen: " + std::to_string(data.size()) + " bytes for " +
                    std::to_string(width) + "x" + std::to_string(height) + "\n";
      return {};
    }
    const QImage image(reinterpret_cast<const uchar*>(data.constData()), width, height, stride,
                       format);
    return image.convertToFormat(QImage::Format_RGB32);
  }

  std::unique_ptr<e2e::XvfbSession> xvfb_;
  std::unique_ptr<ChildProcess> kwin_;
  std::string last_error_;
};

// A stalled start is tried once more; a second stall is the test's failure.
template <typename Session>
std::unique_ptr<DesktopSession> StartWithOneRetry(const char* name) {
  std::string logs;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto session = std::make_unique<Session>();
    if (session->WaitUntilReady()) return session;
    logs += session->Log();
    std::cerr << name << " stalled on start (attempt " << attempt + 1 << ")\n";
  }
  throw std::runtime_error(std::string(name) + " did not start twice: " + logs);
}

}  // namespace

std::string InstalledVersion(const std::string& package) {
  // A removed package keeps its version in dpkg's records while its configuration files stay.
  const auto query =
      e2e::RunCommand({"dpkg-query", "-W", "-f=${db:Status-Status} ${Version}", package},
                      QProcessEnvironment::systemEnvironment());
  const std::string installed = "installed ";
  if (!query.Ok() || !query.out.starts_with(installed)) return {};
  return query.out.substr(installed.size());
}

int MajorVersion(const std::string& version) {
  const auto epoch = version.find(':');
  const std::string upstream = epoch == std::string::npos ? version : version.substr(epoch + 1);
  int major = 0;
  for (const char c : upstream) {
    if (c < '0' || c > '9') break;
    major = major * 10 + (c - '0');
  }
  return major;
}

int SendKwinFakeKeys(const std::vector<int>& codes) {
  FakeKeyboard keyboard;
  if (!keyboard.Ready()) {
    std::cerr << "no org_kde_kwin_fake_input version 4 on this display\n";
    return 1;
  }
  for (const int code : codes) keyboard.Key(code);
  return 0;
}

std::string WhyGnomeCannotStart() {
  if (!fs::exists("/run/systemd") || MajorVersion(InstalledVersion("gnome-shell")) >= 48) return {};
  const std::string why = WhyNoMountNamespace();
  if (why.empty()) return {};
  return "GNOME Shell 43 would look for logind under /run/systemd, and this system refuses an "
         "ordinary user the mount namespace that hides it (as a chroot does): " +
         why;
}

std::unique_ptr<DesktopSession> StartGnome() {
  return StartWithOneRetry<GnomeSession>("GNOME Shell");
}

std::unique_ptr<DesktopSession> StartKwin() { return StartWithOneRetry<KwinSession>("KWin"); }

}  // namespace wayland
