#pragma once

#include <windows.h>

#include <vector>

#include "key_commands.h"
#include "session.h"

// The full-screen window: one borderless popup over its monitor, the picture in a 32-bit
// top-down DIB section that the session renders into, its text included, and that WM_PAINT
// copies to the screen. The window only presents: the session decides what each event does.
class PatternWindow {
 public:
  explicit PatternWindow(HINSTANCE instance);
  ~PatternWindow();
  PatternWindow(const PatternWindow&) = delete;
  PatternWindow& operator=(const PatternWindow&) = delete;

  // Opens the window over the monitor; false when the system refuses it.
  bool Open(HMONITOR monitor);
  // The message loop, until the window is gone; the exit status.
  int Run();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  void CoverMonitor(HMONITOR monitor);
  void FitPicture();
  void Paint();
  RECT DrawArea(const PixelRect& area);
  void CarryOut(const SessionEffects& effects, const std::vector<PixelRect>& text_before);
  void FollowBlink();

  void OnKeyDown(WPARAM wparam, LPARAM lparam, UINT char_message);
  void OnCharacter(wchar_t character);
  void HandleKey(const KeyStroke& stroke);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HMONITOR monitor_ = nullptr;
  HBITMAP picture_ = nullptr;
  void* pixels_ = nullptr;
  PixelSize size_;
  double scale_ = 0;
  Session session_;
  bool picture_stale_ = true;
  bool blink_timer_ = false;
};
