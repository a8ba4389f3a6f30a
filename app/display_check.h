#pragma once

// Whether Qt has a display to open: X11, Wayland, or a platform named explicitly (tests use the
// offscreen one). Checked before the toolkit starts, which would otherwise abort without one.
bool DisplayAvailable(int argc, const char* const* argv);

// While the toolkit connects to the display: if it cannot (a DISPLAY naming no running server),
// the program ends with one line on stderr and status 1 instead of an abort. Messages the
// toolkit prints meanwhile are held back and passed on once the connection stands.
class DisplayConnectionGuard {
 public:
  DisplayConnectionGuard();
  ~DisplayConnectionGuard() { Release(); }
  // The connection stands: pass the held messages on and handle messages as before.
  void Release();
  DisplayConnectionGuard(const DisplayConnectionGuard&) = delete;
  DisplayConnectionGuard& operator=(const DisplayConnectionGuard&) = delete;

 private:
  bool released_ = false;
};
