#pragma once

#include <windows.h>

#include "hint_blink.h"
#include "key_commands.h"
#include "pattern_state.h"
#include "raster_surface.h"

// The full-screen window: one borderless popup over its monitor, the picture in a 32-bit
// top-down DIB section that the core draws into and WM_PAINT copies to the screen, and the hint
// painted over it.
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
  void UpdateHintFont();
  RECT HintRect() const;
  void Paint();
  void PaintHint(HDC dc) const;
  void DrawPicture();

  void OnKeyDown(WPARAM wparam, LPARAM lparam, UINT char_message);
  void OnCharacter(wchar_t character);
  void HandleKey(const KeyStroke& stroke);
  void DismissHint();
  void SetHintShown(bool shown);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HMONITOR monitor_ = nullptr;
  HBITMAP picture_ = nullptr;
  void* pixels_ = nullptr;
  PixelSize size_;
  RasterSurface surface_;
  PatternState state_;
  HintBlink blink_;
  bool hint_shown_ = true;
  HFONT hint_font_ = nullptr;
  int hint_height_ = 0;
  bool picture_stale_ = true;
  bool ending_ = false;
};
