#pragma once

// The program under test on a private X server (xvfb_server.h), real input through XTest
// (xdotool) and screenshots as QImage. Processes are QProcess; every wait polls against a
// deadline.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "xvfb_server.h"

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

struct ProcessOptions {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  std::filesystem::path working_directory;  // empty: the test's own
  std::filesystem::path stdout_path;        // empty: shared with the test
  std::filesystem::path stderr_path;        // empty: shared with the test
};

// A running child with no input. The destructor ends it (SIGTERM, then SIGKILL) if it still
// runs; it also ends when the test process dies.
class ChildProcess {
 public:
  // argv[0] is the program, looked up in the test's PATH unless it names a path. Throws
  // std::runtime_error if it cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  qint64 Pid() const { return pid_; }
  bool Running();
  // The exit status once the child has ended within the timeout, nullopt while it still runs.
  std::optional<ExitStatus> WaitFor(milliseconds timeout);
  // Ends the child (SIGTERM, a short grace, SIGKILL) and reaps it; no-op once it has ended.
  void Kill();

 private:
  QProcess process_;
  qint64 pid_ = 0;
};

struct CommandResult {
  ExitStatus status;
  bool timed_out = false;
  std::string out;
  std::string err;

  bool Ok() const { return !timed_out && status.ExitedWith(0); }
};

// Runs a command to its end with its output captured; killed when the timeout passes.
CommandResult RunCommand(const std::vector<std::string>& argv, const QProcessEnvironment& env,
                         milliseconds timeout = milliseconds(10000));

// Calls `done` until it returns true or the timeout passes; returns its last answer.
bool PollUntil(const std::function<bool()>& done, milliseconds timeout,
               milliseconds interval = milliseconds(20));

// The sanitizer settings of the test run, for a program the test starts, ahead of the test's
// own; read by a sanitized build only.
QProcessEnvironment WithSanitizerOptions(QProcessEnvironment env);

// Xvfb with the program under test and the tools that drive and watch it.
class XvfbSession {
 public:
  // Throws std::runtime_error when the server does not come up.
  explicit XvfbSession(XvfbOptions options = {});
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  const std::string& Display() const { return server_.Display(); }  // ":N"
  int Width() const { return server_.Width(); }
  int Height() const { return server_.Height(); }

  // `env` with DISPLAY set to this server and no WAYLAND_DISPLAY, so that the program and the
  // X clients use it.
  QProcessEnvironment OnThisDisplay(QProcessEnvironment env) const;

  // Starts the program under test on this display, with the sanitizer settings.
  std::unique_ptr<ChildProcess> Launch(const std::string& program,
                                       ProcessOptions options = {}) const;

  // Starts a window manager on this display (argv as for ChildProcess) and waits until it
  // manages new windows; if `ewmh`, also until it names itself on the root
  // (_NET_SUPPORTING_WM_CHECK) with the list of what it supports, which the program reads once
  // at its start. It runs as for a new user, with a home of its own, and its output goes to a
  // file. It ends with the session, before the server. Throws std::runtime_error if it is not
  // ready in time.
  void StartWindowManager(const std::vector<std::string>& argv, bool ewmh,
                          milliseconds timeout = milliseconds(120000));

  // Runs an X client (xdotool, xrandr, xset, ...) against this display.
  CommandResult Run(const std::vector<std::string>& argv,
                    milliseconds timeout = milliseconds(10000)) const;

  // Real input through XTest: it goes to the focused window, or the one under the pointer.
  // `keys` uses xdotool's syntax: "2", "shift+2", "F1", "bracketright", "Return".
  void Key(const std::string& keys) const;
  void Click(int x, int y, int button = 1) const;
  void MovePointer(int x, int y) const;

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
  XvfbServer server_;
  struct Connection;
  Connection& Connect() const;
  mutable std::unique_ptr<Connection> connection_;  // opened on first use
  // Declared last: ends first, its home removed after it.
  std::unique_ptr<QTemporaryDir> window_manager_home_;
  std::unique_ptr<ChildProcess> window_manager_;
};

}  // namespace e2e
