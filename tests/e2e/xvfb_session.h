#pragma once

// A private X server for end-to-end tests, the program under test as a child process, real input
// through XTest (xdotool) and screenshots as QImage. Every wait polls against a deadline.

#include <sys/types.h>

#include <QImage>
#include <QRect>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

using std::chrono::milliseconds;

// How a child process ended: a normal exit with its code, or a signal.
struct ExitStatus {
  bool exited = false;
  int code = 0;
  int signal = 0;

  bool ExitedWith(int expected) const { return exited && code == expected; }
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// The environment handed to a child: a copy of the test's own, or nothing, then edited.
class Environment {
 public:
  static Environment Inherited();
  static Environment Empty() { return Environment(); }

  Environment& Set(const std::string& name, const std::string& value);
  Environment& Unset(const std::string& name);
  std::optional<std::string> Get(const std::string& name) const;
  std::vector<std::string> Entries() const;  // "NAME=value"

 private:
  std::map<std::string, std::string> vars_;
};

struct ProcessOptions {
  Environment env = Environment::Inherited();
  std::filesystem::path working_directory;  // empty: the test's own
  std::filesystem::path stdout_path;        // empty: shared with the test
  std::filesystem::path stderr_path;        // empty: shared with the test
  // Further descriptors for the child: its descriptor number -> one of the test's descriptors.
  std::map<int, int> extra_fds;
};

// A running child. The destructor ends it (SIGTERM, then SIGKILL) if it still runs.
class ChildProcess {
 public:
  // argv[0] is the program; a name without '/' is looked up in the PATH of options.env.
  // Throws std::runtime_error if it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status once the child has ended within the timeout, nullopt while it still runs.
  std::optional<ExitStatus> WaitFor(milliseconds timeout);
  // Ends the child (SIGTERM, a short grace, SIGKILL) and reaps it; no-op once it has ended.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

struct CommandResult {
  ExitStatus status;
  bool timed_out = false;
  std::string out;
  std::string err;

  bool Ok() const { return !timed_out && status.ExitedWith(0); }
};

// Runs a command to its end with its output captured; killed when the timeout passes.
CommandResult RunCommand(const std::vector<std::string>& argv, const Environment& env,
                         milliseconds timeout = milliseconds(10000));

// Calls `done` until it returns true or the timeout passes; returns its last answer.
bool PollUntil(const std::function<bool()>& done, milliseconds timeout,
               milliseconds interval = milliseconds(20));

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "vistrel-e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct XvfbOptions {
  static XvfbOptions Screen(int width, int height) {
    XvfbOptions options;
    options.width = width;
    options.height = height;
    return options;
  }

  int width = 1920;
  int height = 1080;
  // A white root, so that a black window covering the screen is visibly there.
  bool white_root = true;
  std::vector<std::string> extra_args;  // e.g. {"+extension", "RANDR"}
};

// Xvfb on a display number it picks itself (-displayfd), kept alive with -noreset, stopped in
// the destructor. Destroy the programs started on it first.
class XvfbSession {
 public:
  // Throws std::runtime_error when the server does not come up.
  explicit XvfbSession(XvfbOptions options = {});
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  const std::string& Display() const { return display_; }  // ":N"
  int Width() const { return options_.width; }
  int Height() const { return options_.height; }

  // The test's environment with DISPLAY set to this server and no WAYLAND_DISPLAY or
  // QT_QPA_PLATFORM, so that Qt programs use xcb here.
  Environment ClientEnvironment() const;
  // Applies the same three changes to an environment the caller built.
  Environment OnThisDisplay(Environment env) const;

  // Starts a program on this display: options.env with DISPLAY set and the other two removed.
  std::unique_ptr<ChildProcess> Launch(const std::string& program,
                                       const std::vector<std::string>& args = {},
                                       ProcessOptions options = {}) const;

  // Runs an X client (xdotool, xwd, xrandr, ...) against this display.
  CommandResult Run(const std::vector<std::string>& argv,
                    milliseconds timeout = milliseconds(10000)) const;

  // Real input through XTest: it goes to the focused window, or the one under the pointer.
  // `keys` uses xdotool's syntax: "2", "shift+2", "F1", "bracketright", "Return".
  void Key(const std::string& keys) const;
  void Click(int x, int y, int button = 1) const;
  void MovePointer(int x, int y) const;

  // Ids of the mapped windows whose WM_CLASS (or title) matches the regular expression.
  std::vector<std::string> VisibleWindowsByClass(const std::string& regex) const;
  std::vector<std::string> VisibleWindowsByName(const std::string& regex) const;
  // Polls until a window of that class is mapped; its id, or nullopt at the deadline.
  std::optional<std::string> WaitForWindowByClass(const std::string& regex,
                                                  milliseconds timeout) const;
  std::optional<QRect> WindowGeometry(const std::string& id) const;
  void MoveWindow(const std::string& id, int x, int y) const;

  // The screen, or a part of it, as a Format_RGB32 image, read straight from the server.
  // Throws std::runtime_error on failure.
  QImage Capture(const QRect& area = QRect()) const;

  struct CaptureResult {
    bool met = false;
    QImage image;  // the screenshot that met the predicate, or the last one taken
    int captures = 0;
  };
  // Captures until `predicate` holds on a screenshot or the timeout passes.
  CaptureResult CaptureUntil(const std::function<bool(const QImage&)>& predicate,
                             milliseconds timeout) const;

 private:
  XvfbOptions options_;
  std::string display_;
  std::unique_ptr<ChildProcess> server_;
  std::filesystem::path log_path_;
  struct Connection;
  mutable std::unique_ptr<Connection> connection_;  // opened by the first capture
};

}  // namespace e2e
