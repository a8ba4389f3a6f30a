#include "pattern_window.h"

#include <algorithm>

#include "help_launcher.h"
#include "key_translation.h"
#include "text_encoding.h"
#include "user_texts.h"

namespace {
constexpr wchar_t kClassName[] = L"VistrelPatternWindow";
constexpr UINT_PTR kBlinkTimer = 1;
constexpr int kIconResource = 1;

UINT WindowDpi(HWND window) {
  // GetDpiForWindow is Windows 10 1607 and later.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi) {
    // Zero means the call failed, so the device context's DPI is used instead.
    if (const UINT dpi = get_dpi(window); dpi != 0) return dpi;
  }
  HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  return static_cast<UINT>(dpi);
}

// GetKeyState gives the keys as they were at the message being handled, not as they are now, so a
// Shift released since then still counts. A negative value means the key is down.
std::int16_t HeldModifiers() {
  std::int16_t modifiers = 0;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= kShiftMask;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= kCtrlMask;
  if (GetKeyState(VK_MENU) < 0) modifiers |= kAltMask;
  return modifiers;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
}  // namespace

PatternWindow::PatternWindow(HINSTANCE instance) : instance_(instance) {}

PatternWindow::~PatternWindow() {
  if (window_) DestroyWindow(window_);
  if (picture_) DeleteObject(picture_);
}

bool PatternWindow::Open(HMONITOR monitor) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance_;
  window_class.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(kIconResource));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // No brush: WM_ERASEBKGND is answered, the picture covers every pixel.
  window_class.lpszClassName = kClassName;
  if (!RegisterClassExW(&window_class)) return false;

  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(monitor, &info);
  const RECT& r = info.rcMonitor;
  window_ = CreateWindowExW(0, kClassName, Wide(kApplicationTitle).c_str(), WS_POPUP, r.left, r.top,
                            Width(r), Height(r), nullptr, nullptr, instance_, this);
  if (!window_) return false;
  monitor_ = monitor;
  FitPicture();
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  // The first frame at once; the blink is timed from the moment the picture is on screen.
  UpdateWindow(window_);
  session_.Start();
  FollowBlink();
  return true;
}

int PatternWindow::Run() {
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 for an error; either one ends the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

LRESULT CALLBACK PatternWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<PatternWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // CreateWindowExW has not returned yet, but the messages it sends during creation already need
    // window_.
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<PatternWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages come before WM_NCCREATE, when no object is attached yet; they get the default
  // handling.
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT PatternWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      FitPicture();
      return 0;
    case WM_DISPLAYCHANGE:
      CoverMonitor(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
      return 0;
    case WM_DPICHANGED:
      // The text's size follows the density: FitPicture reads the window's new DPI.
      CoverMonitor(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
      return 0;
    case WM_TIMER:
      if (wparam == kBlinkTimer) {
        const std::vector<PixelRect> before = session_.TextAreas();
        CarryOut(session_.Tick(), before);
      }
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(wparam, lparam, WM_CHAR);
      return 0;
    case WM_SYSKEYDOWN:
      OnKeyDown(wparam, lparam, WM_SYSCHAR);
      // Alt+F4 and the system's other Alt keys still work.
      return DefWindowProcW(window_, message, wparam, lparam);
    case WM_CHAR:
      OnCharacter(static_cast<wchar_t>(wparam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const std::vector<PixelRect> before = session_.TextAreas();
      CarryOut(session_.Click(), before);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(window_, kBlinkTimer);
      blink_timer_ = false;
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

// A new resolution, or the window moved to a monitor of another DPI: it covers its monitor again,
// exactly.
void PatternWindow::CoverMonitor(HMONITOR monitor) {
  if (monitor) monitor_ = monitor;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // If the monitor can't be queried, the window keeps its place and size.
  if (!GetMonitorInfoW(monitor_, &info)) return;
  const RECT& r = info.rcMonitor;
  SetWindowPos(window_, nullptr, r.left, r.top, Width(r), Height(r),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  FitPicture();
}

// The picture as large as the client area, which with DPI awareness is the monitor's pixels,
// and its text at the size for the window's density.
void PatternWindow::FitPicture() {
  RECT client{};
  GetClientRect(window_, &client);
  const PixelSize size{Width(client), Height(client)};
  if (size.width <= 0 || size.height <= 0) return;
  const double scale = WindowDpi(window_) / 96.0;
  if (picture_ && size == size_ && scale == scale_) return;
  if (!picture_ || size != size_) {
    if (picture_) DeleteObject(picture_);
    picture_ = nullptr;
    pixels_ = nullptr;
    BITMAPINFO bitmap{};
    bitmap.bmiHeader.biSize = sizeof(bitmap.bmiHeader);
    bitmap.bmiHeader.biWidth = size.width;
    bitmap.bmiHeader.biHeight = -size.height;  // top-down, as the core's rows run
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = 32;
    bitmap.bmiHeader.biCompression = BI_RGB;
    picture_ = CreateDIBSection(nullptr, &bitmap, DIB_RGB_COLORS, &pixels_, nullptr, 0);
    if (!picture_) {
      size_ = {};
      return;
    }
    size_ = size;
  }
  scale_ = scale;
  // Whatever the session says changed: a new density lays the text out anew on the same size.
  // Drawn at once, so that the window's first frame is ready when it is shown.
  session_.SetPicture(size, scale);
  DrawArea({0, 0, size.width, size.height});
  InvalidateRect(window_, nullptr, FALSE);
}

void PatternWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (picture_) {
    if (picture_stale_) DrawArea({0, 0, size_.width, size_.height});
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture_);
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, Width(r), Height(r), memory, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  EndPaint(window_, &paint);
}

// The session's pixels, text included, for one area of the picture; the part of the window to be
// shown again.
RECT PatternWindow::DrawArea(const PixelRect& area) {
  const PixelRect r{std::max(area.left, 0), std::max(area.top, 0),
                    std::min(area.right, size_.width), std::min(area.bottom, size_.height)};
  if (!picture_ || r.left >= r.right || r.top >= r.bottom) return RECT{};
  // GDI may still hold a batch for the section; the core writes its memory directly.
  GdiFlush();
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(size_.width) * 4;
  const PixelBuffer band{static_cast<std::uint8_t*>(pixels_) + r.top * stride + r.left * 4, stride,
                         r.right - r.left, r.bottom - r.top, ChannelOrder::kBgra};
  session_.Render(band, {r.left, r.top});
  if (r == PixelRect{0, 0, size_.width, size_.height}) picture_stale_ = false;
  return RECT{r.left, r.top, r.right, r.bottom};
}

// What the session asks for after an event, text_before being its text areas before it.
void PatternWindow::CarryOut(const SessionEffects& effects,
                             const std::vector<PixelRect>& text_before) {
  if (effects.Redraw) {
    picture_stale_ = true;
    InvalidateRect(window_, nullptr, FALSE);
  } else if (effects.TextChanged && !picture_stale_) {
    // Where text went, the picture comes back; where it came, the text is drawn.
    std::vector<PixelRect> areas = text_before;
    for (const PixelRect& area : session_.TextAreas()) {
      if (std::find(areas.begin(), areas.end(), area) == areas.end()) areas.push_back(area);
    }
    for (const PixelRect& area : areas) {
      const RECT shown = DrawArea(area);
      InvalidateRect(window_, &shown, FALSE);
    }
  }
  FollowBlink();
  if (effects.HelpFailure) {
    MessageBoxW(window_, Wide(effects.HelpFailure->Text).c_str(),
                Wide(effects.HelpFailure->Caption).c_str(), MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
  }
  if (effects.Quit) DestroyWindow(window_);
}

// The blink's timer runs while the session says so.
void PatternWindow::FollowBlink() {
  const bool running = window_ != nullptr && session_.BlinkRunning();
  if (running == blink_timer_) return;
  if (running) {
    SetTimer(window_, kBlinkTimer, HintBlink::kIntervalMs, nullptr);
  } else {
    KillTimer(window_, kBlinkTimer);
  }
  blink_timer_ = running;
}

// The character the key typed is already queued (TranslateMessage ran before this key-down was
// dispatched): the two make one press, as the core takes it.
void PatternWindow::OnKeyDown(WPARAM wparam, LPARAM lparam, UINT char_message) {
  WindowsKey key;
  key.virtual_key = static_cast<int>(wparam);
  // Bits 16 to 23 of lParam hold the scan code and bit 24 the extended flag: 0x001E0001 gives
  // 0x1E, not extended.
  key.scan_code = static_cast<int>((lparam >> 16) & 0xFF);
  key.extended = ((lparam >> 24) & 1) != 0;
  std::optional<wchar_t> character;
  MSG typed;
  // Taking the character out of the queue keeps OnCharacter from handling the same press again. A
  // key that typed nothing leaves character empty.
  if (PeekMessageW(&typed, window_, char_message, char_message, PM_REMOVE)) {
    character = static_cast<wchar_t>(typed.wParam);
  }
  HandleKey(TranslateKey(key, HeldModifiers(), character));
}

// A character without its key-down (sent by an input method or another program).
void PatternWindow::OnCharacter(wchar_t character) {
  // With an empty key the key code is 0, and a character outside Latin-1 stays as it is, since
  // there is no scan code to look up.
  HandleKey(TranslateKey(WindowsKey{}, HeldModifiers(), character));
}

void PatternWindow::HandleKey(const KeyStroke& stroke) {
  ShellHelpOpener opener(window_);
  const std::vector<PixelRect> before = session_.TextAreas();
  CarryOut(session_.Key(stroke, opener), before);
}
