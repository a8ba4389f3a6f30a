#pragma once

// Headless GNOME Shell (mutter) and KWin for end-to-end tests of the program as a Wayland client:
// keys and screenshots through each desktop's own interfaces, the output's scale changed
// live as the desktop's settings would. Both run as an unprivileged user (made when a root test
// runs them), software-rendered, with buses of their own; KWin 6 shows its output on an Xvfb of
// its own, whose screen is the screenshot.

#include <QImage>
#include <QProcessEnvironment>
#include <QSize>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "xvfb_session.h"

namespace wayland {

// Linux input key codes, as both desktops take them.
namespace keycode {
inline constexpr int kEscape = 1;
inline constexpr int k1 = 2;
inline constexpr int k4 = 5;
inline constexpr int k5 = 6;
inline constexpr int kMinus = 12;
inline constexpr int kQ = 16;
inline constexpr int kRightBracket = 27;
inline constexpr int kLeftShift = 42;
}  // namespace keycode

class DesktopSession {
 public:
  virtual ~DesktopSession() = default;
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // The one output's mode and name as the desktop names it.
  virtual QSize Mode() const = 0;
  virtual std::string OutputName() const = 0;
  // A Wayland client of this desktop, with no X display.
  virtual QProcessEnvironment ClientEnvironment() const = 0;
  // The output's scale, as the desktop's display settings set it ("1.5"); false when refused.
  virtual bool SetScale(const std::string& scale) = 0;
  // The scale the desktop applies since the last SetScale, which may be near the one asked for.
  double Scale() const { return scale_; }
  // One key pressed and released, to the focused window.
  void Key(int code) { Keys({code}); }
  // Keys pressed and released one after another with no pause, as fast as the desktop takes them.
  virtual void Keys(const std::vector<int>& codes) = 0;
  // The output as it is shown, in its mode's pixels; a null image on failure.
  virtual QImage Screenshot() = 0;
  virtual std::string Log() const = 0;

 protected:
  DesktopSession() = default;

  double scale_ = 1;
};

// Throw std::runtime_error when the desktop does not come up (a stalled start is tried once
// more). The output is 1920x1080 at scale 1.
std::unique_ptr<DesktopSession> StartGnome();
std::unique_ptr<DesktopSession> StartKwin();

// The installed version of a Debian package ("4:6.3.6-1+deb13u1"); empty when it is not.
std::string InstalledVersion(const std::string& package);
// The upstream major version in a Debian version: 6 in "4:6.3.6-1"; 0 in an empty one.
int MajorVersion(const std::string& version);

// Why GNOME Shell cannot start here, though installed: empty when it can.
std::string WhyGnomeCannotStart();

// The test program run with this option and key codes sends them through KWin's fake input on
// WAYLAND_DISPLAY, as the user it runs as: SendKwinFakeKeys, which returns its exit status.
inline constexpr const char* kFakeKeysOption = "--kwin-fake-keys";
int SendKwinFakeKeys(const std::vector<int>& codes);

}  // namespace wayland
