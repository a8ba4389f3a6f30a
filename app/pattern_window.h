#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <optional>

#include "app_info.h"
#include "hint_blink.h"
#include "hint_label.h"
#include "key_commands.h"
#include "key_translation.h"
#include "message_box.h"
#include "pattern_state.h"
#include "picture_presenter.h"
#include "process_starter.h"
#include "raster_surface.h"

struct HelpFailure;

// The platform services the window calls; tests hand in fakes.
struct PlatformServices {
  ProcessStarter& Processes;
  MessageBox& Messages;
  AppInfo& App;
};

// The one full-screen window: toolkit events in, one present out. What a key does is
// ApplyKey's business and when the hint shows is HintBlink's; the window turns their answers
// into pixels. Every part of the picture is painted from the state, hint and notice included,
// so the presenter may keep the frame or paint it again band by band; a burst of keys costs one
// frame: the redraw waits for the pending input.
class PatternWindow final : public QWindow {
  Q_OBJECT

 public:
  explicit PatternWindow(PlatformServices services, QScreen* screen = nullptr);
  ~PatternWindow() override;
  PatternWindow(const PatternWindow&) = delete;
  PatternWindow& operator=(const PatternWindow&) = delete;

  // One key press, already translated from the toolkit's event.
  void HandleKey(const KeyStroke& stroke);
  // A click anywhere, the hint included.
  void Click() { DismissHint(); }
  void OnBlinkTick();

  const PatternState& State() const { return state_; }
  const HintBlink& Blink() const { return blink_; }
  const HintLabel& Hint() const { return hint_; }
  // A line at the top of the screen, over every picture from now on: for a picture that cannot
  // be exact on this screen.
  void ShowNotice(const QString& text);
  const QTimer& BlinkTimer() const { return blink_timer_; }
  // Key presses that asked for a new picture, and pictures actually drawn: a burst of the first
  // costs one of the second.
  int RedrawRequests() const { return redraw_requests_; }
  int FramesRendered() const { return frames_rendered_; }
  // The picture as it stands, hint included: the presenter's frame where it keeps one, else
  // painted from the state. Brings pending drawing up to date.
  QImage Picture();
  // Told by the platform that the window system paints the window black until it first
  // presents: a black start picture then needs only the hint's strip drawn and sent.
  void SetBlackUntilPresented(bool black) { black_until_presented_ = black; }

 protected:
  bool event(QEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void DismissHint();
  void RequestRedraw();
  void ShowHelpFailure(const HelpFailure& failure);
  void FitToScreen();
  void PlaceHint();
  void SchedulePresent();
  void Present();
  bool StartsBlack() const;
  void PresentHintStripOnly();
  void PaintBand(QImage& band, QPoint origin);
  bool EnsurePresenter();
  QSize PictureSize() const;
  QRegion HintRegion() const;

  PlatformServices services_;
  // The platform is fixed for the life of the process: asked once, not on every key.
  const bool native_keys_ = PlatformHasNativeKeycodes(QGuiApplication::platformName());
  PatternState state_;
  ::RasterSurface surface_;  // qualified: QSurface has an enumerator of the same name
  HintLabel hint_;
  std::optional<HintLabel> notice_;
  HintBlink blink_;
  QTimer blink_timer_;

  std::unique_ptr<PicturePresenter> presenter_;
  PaintPicture paint_;
  bool picture_stale_ = true;
  bool hint_shown_ = false;  // in the picture as last presented
  QSize drawn_size_;         // device pixels of the picture on screen
  bool black_until_presented_ = false;
  bool presented_once_ = false;
  // Only the hint's strip has been presented; the window system shows black elsewhere. The first
  // present of anything beyond the strip draws the whole picture.
  bool strip_only_ = false;
  bool present_posted_ = false;
  bool shown_once_ = false;
  bool ending_ = false;
  int redraw_requests_ = 0;
  int frames_rendered_ = 0;
};
