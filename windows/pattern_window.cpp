/*
 * Runs one borderless window that covers a monitor and shows a picture with a blinking hint across
 * its middle. Messages reach the object through a pointer stored with the window while it is being
 * created. Keys are translated and applied to the state, and the effects may mark the picture
 * stale and invalidate the window; the drawing itself waits for the next paint. Open must succeed
 * before Run, whose loop ends once the window is destroyed.
 */
#include "pattern_window.h"

#include <utility>

#include "help_launcher.h"
#include "key_translation.h"

namespace {
constexpr wchar_t kClassName[] = L"VistrelPatternWindow";
constexpr wchar_t kHintCaption[] = L"Press F1 for help";
constexpr int kHintPointSize = 30;
constexpr COLORREF kHintColour = RGB(255, 0, 0);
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
  // The window goes first: destroying it sends messages back to this object, whose members must
  // still exist. After a quit by key window_ is already null.
  if (window_) DestroyWindow(window_);
  if (picture_) DeleteObject(picture_);
  if (hint_font_) DeleteObject(hint_font_);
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
  // Registering a class name twice fails, so Open can succeed only once in a process.
  if (!RegisterClassExW(&window_class)) return false;

  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(monitor, &info);
  const RECT& r = info.rcMonitor;
  // A popup without a border has a client area equal to its whole rectangle. The last argument
  // carries this object to Procedure.
  window_ = CreateWindowExW(0, kClassName, L"Vistrel", WS_POPUP, r.left, r.top, Width(r), Height(r),
                            nullptr, nullptr, instance_, this);
  if (!window_) return false;
  monitor_ = monitor;
  // The font needs the window for its DPI. Font and picture are both ready before the window
  // shows, so the first paint has the strip's height and the pixels.
  UpdateHintFont();
  FitPicture();
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  // The blink is timed from the moment the window is on screen.
  blink_.Start();
  if (blink_.Running()) SetTimer(window_, kBlinkTimer, HintBlink::kIntervalMs, nullptr);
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
      // Nonzero says the background is done, so nothing is wiped before the picture is copied.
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
      // The new DPI changes the strip's height, so the font is renewed before the window is
      // resized and repainted.
      UpdateHintFont();
      CoverMonitor(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
      return 0;
    case WM_TIMER:
      if (wparam == kBlinkTimer) {
        blink_.Tick();
        // Once the blinking has run out the timer stops, and the hint stays in whatever state
        // HintVisible gives last.
        if (!blink_.Running()) KillTimer(window_, kBlinkTimer);
        SetHintShown(blink_.HintVisible());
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
    case WM_MBUTTONDOWN:
      DismissHint();
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kBlinkTimer);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // The pointer is cleared so that a later message can't reach the object, and window_ so that
      // the destructor doesn't destroy the window again.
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

// The picture as large as the client area, which with DPI awareness is the monitor's pixels.
void PatternWindow::FitPicture() {
  RECT client{};
  GetClientRect(window_, &client);
  const PixelSize size{Width(client), Height(client)};
  if (size.width <= 0 || size.height <= 0) return;
  // CoverMonitor can get here twice, through WM_SIZE and by its own call; the second time the size
  // matches and the picture is kept.
  if (picture_ && size == size_) return;
  // The surface points into the bitmap's memory, which DeleteObject frees, so it lets go first.
  surface_.Unbind();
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
  // Without a bitmap Paint copies nothing, and the next call tries again.
  if (!picture_) {
    size_ = {};
    return;
  }
  size_ = size;
  surface_.SetScreenSize(size);
  // Rows of 32-bit pixels need no padding: a width of 1920 gives 7680 bytes a row.
  surface_.Bind(PixelBuffer{static_cast<std::uint8_t*>(pixels_),
                            static_cast<std::ptrdiff_t>(size.width) * 4, size.width, size.height,
                            ChannelOrder::kBgra});
  picture_stale_ = true;
  InvalidateRect(window_, nullptr, FALSE);
}

void PatternWindow::UpdateHintFont() {
  if (hint_font_) DeleteObject(hint_font_);
  // Points are 1/72 inch: 30 points make 40 pixels at 96 DPI and 60 at 144. The minus sign below
  // asks for character height, not cell height.
  const int pixels = MulDiv(kHintPointSize, static_cast<int>(WindowDpi(window_)), 72);
  hint_font_ = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           VARIABLE_PITCH | FF_ROMAN, L"Times New Roman");
  // Auto-size: the strip is as tall as one line of the text.
  HDC dc = GetDC(window_);
  HGDIOBJ old = SelectObject(dc, hint_font_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The font must leave the device context before the context is released, or a later DeleteObject
  // on it could fail.
  SelectObject(dc, old);
  ReleaseDC(window_, dc);
  hint_height_ = metrics.tmHeight;
  InvalidateRect(window_, nullptr, FALSE);
}

// As wide as the screen, in the middle of it.
RECT PatternWindow::HintRect() const {
  // For a height of 1080 and a strip of 68, the top is 506 and the bottom 574.
  const int top = (size_.height - hint_height_) / 2;
  return RECT{0, top, size_.width, top + hint_height_};
}

void PatternWindow::DrawPicture() {
  // GDI may still hold a batch for the section; the core writes its memory directly.
  GdiFlush();
  ReDraw(state_, surface_);
  picture_stale_ = false;
}

void PatternWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (picture_) {
    // Drawing only when stale means several keys before one paint cost a single redraw, and a
    // blink costs none.
    if (picture_stale_) DrawPicture();
    const int saved = SaveDC(dc);
    const RECT hint = HintRect();
    // Keeping the picture out of the strip stops it flashing through before the hint is drawn.
    // RestoreDC lifts this clip, since PaintHint draws in that very area.
    if (hint_shown_) ExcludeClipRect(dc, hint.left, hint.top, hint.right, hint.bottom);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture_);
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, Width(r), Height(r), memory, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    RestoreDC(dc, saved);
    if (hint_shown_) PaintHint(dc);
  }
  // This also runs without a picture: it pairs with BeginPaint, which marks the area as painted so
  // that WM_PAINT doesn't keep coming.
  EndPaint(window_, &paint);
}

// Red text on an opaque black strip, composed off screen so that it does not flicker.
void PatternWindow::PaintHint(HDC dc) const {
  const RECT hint = HintRect();
  const int width = Width(hint);
  const int height = Height(hint);
  if (width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  // Made from the window's context because a new memory context holds a monochrome bitmap, and one
  // compatible with it would lose the red.
  HBITMAP strip = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old_bitmap = SelectObject(memory, strip);
  HGDIOBJ old_font = SelectObject(memory, hint_font_);
  RECT local{0, 0, width, height};
  FillRect(memory, &local, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(memory, kHintColour);
  SetBkColor(memory, RGB(0, 0, 0));
  SetBkMode(memory, OPAQUE);
  DrawTextW(memory, kHintCaption, -1, &local, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  BitBlt(dc, hint.left, hint.top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old_font);
  // A bitmap can't be deleted while selected, so the old one goes back first.
  SelectObject(memory, old_bitmap);
  DeleteObject(strip);
  DeleteDC(memory);
}

void PatternWindow::SetHintShown(bool shown) {
  if (shown == hint_shown_) return;
  hint_shown_ = shown;
  const RECT hint = HintRect();
  // Only the strip is invalidated. When the hint goes, Paint copies the picture back over it
  // without redrawing.
  InvalidateRect(window_, &hint, FALSE);
}

void PatternWindow::DismissHint() {
  blink_.Dismiss();
  KillTimer(window_, kBlinkTimer);
  SetHintShown(false);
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
  // Once quitting has begun, further keys are dropped.
  if (ending_) return;
  const KeyEffects effects = ApplyKey(state_, stroke);
  if (effects.StartHelp && !StartHelp(window_)) {
    // The hint stays, so the user still sees where help is; only a typed character, which is
    // a key of its own, removes it.
    if (!stroke.Character) return;
  }
  // This needs the window, so it comes before the quit below.
  DismissHint();
  if (effects.Quit) {
    ending_ = true;
    DestroyWindow(window_);
    // window_ is null by now, and InvalidateRect on a null handle would repaint every window on
    // the desktop.
    return;
  }
  if (effects.Redraw) {
    picture_stale_ = true;
    InvalidateRect(window_, nullptr, FALSE);
  }
}
