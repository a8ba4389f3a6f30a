#pragma once

// A private headless sway for end-to-end tests of the program as a Wayland client: real
// keys through the virtual keyboard (wtype), screenshots of one output (grim), outputs changed
// live through swaymsg. sway refuses to run as root: a root test runs it as an unprivileged user,
// made when missing.

#include <QImage>
#include <QProcessEnvironment>
#include <QSize>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "xvfb_session.h"

namespace wayland {

struct OutputSetup {
  QSize mode;
  std::string scale;                 // as swaymsg takes it: "1", "2", "1.5"
  std::string transform = "normal";  // or "90", "180", "270", "flipped-90", ...
};

class SwaySession {
 public:
  // Outputs HEADLESS-1, HEADLESS-2, ... side by side, each with its mode and scale. Throws
  // std::runtime_error when sway does not come up.
  explicit SwaySession(const std::vector<OutputSetup>& outputs);
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  static std::string OutputName(int index) { return "HEADLESS-" + std::to_string(index + 1); }

  // A Wayland client of this sway, with no X display.
  QProcessEnvironment ClientEnvironment() const;
  // swaymsg with these arguments; fails the test when sway refuses.
  e2e::CommandResult Message(const std::vector<std::string>& args) const;
  void SetOutput(int index, const OutputSetup& setup) const;
  // One key through a virtual keyboard of its own, then a pause: wtype drops keys sent back to
  // back.
  // `keysym` is an XKB name: "1", "minus", "bracketright".
  void Key(const std::string& keysym) const;
  // The output as it is shown, in its mode's pixels; a null image on failure.
  QImage Screenshot(int index) const;
  std::string Log() const;

 private:
  QTemporaryDir runtime_;
  std::unique_ptr<e2e::ChildProcess> sway_;
};

}  // namespace wayland
