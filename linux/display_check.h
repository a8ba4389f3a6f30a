#pragma once

#include <string>

// While the toolkit connects to the display. Qt ends a program that finds no usable display
// (no DISPLAY, no server there, a platform plugin or library missing) with an abort; under this
// guard it ends instead with status 1, with our line first and then Qt's own reason, so that a
// missing plugin is not taken for a wrong DISPLAY. Qt's other messages pass as they come.
class DisplayConnectionGuard {
 public:
  DisplayConnectionGuard();
  ~DisplayConnectionGuard() { Release(); }
  // The connection stands: Qt's messages go back to Qt's own handler.
  void Release();
  DisplayConnectionGuard(const DisplayConnectionGuard&) = delete;
  DisplayConnectionGuard& operator=(const DisplayConnectionGuard&) = delete;

 private:
  bool released_ = false;
};

// The line that opens the report of a failed display connection, naming what the environment
// asked for: "vistrel: could not open a display (DISPLAY=:1, WAYLAND_DISPLAY not set)".
// Null values stand for variables that are not set.
std::string DisplayFailureLine(const char* display, const char* wayland_display);

// Qt's Wayland plugin loads the EGL client-buffer integration (Mesa and LLVM, about 50 MB
// resident) for windows drawn with OpenGL; ours draws in shared memory. Unless the user chose an
// integration (QT_WAYLAND_CLIENT_BUFFER_INTEGRATION), none is loaded, and Qt's two lines saying
// so are left out while the guard above stands. Call before the toolkit starts.
void LeaveOutWaylandClientBuffers();
