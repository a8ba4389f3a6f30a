#pragma once

#include <QBackingStore>
#include <QImage>
#include <QTimer>
#include <QWindow>
#include <cstdint>

#include "app_info.h"
#include "hint_label.h"
#include "message_box.h"
#include "pattern_state.h"
#include "process_starter.h"
#include "raster_surface.h"

// The platform services the window calls; tests hand in fakes.
struct PlatformServices {
  ProcessStarter& Processes;
  MessageBox& Messages;
  AppInfo& App;
};

// The one full-screen window. Its picture lives in the window's own backing store, so there is
// a single full-frame image; key commands change the state and ask for one redraw, which is
// carried out once the pending input has been handled, so a burst of keys costs one frame.
class PatternWindow final : public QWindow {
  Q_OBJECT

 public:
  static constexpr int kBlinkIntervalMs = 800;

  explicit PatternWindow(PlatformServices services, QScreen* screen = nullptr);
  ~PatternWindow() override;
  PatternWindow(const PatternWindow&) = delete;
  PatternWindow& operator=(const PatternWindow&) = delete;

  // Event handlers under the names the program's behaviour is described with.
  void Load();
  void OnBlinkTick();
  void Click() { DismissHint(); }
  void KeyDown(std::int16_t key_code, std::int16_t shift);
  void KeyPress(std::int16_t character);
  void DismissHint();
  void ReDraw();
  void SetDefault();

  const PatternState& State() const { return state_; }
  std::int16_t PenWidth() const { return surface_.PenWidth(); }
  bool BlinkHidden() const { return blink_hidden_; }
  std::int16_t BlinkCount() const { return blink_count_; }
  const HintLabel& Hint() const { return hint_; }
  const QTimer& BlinkTimer() const { return blink_timer_; }
  int RedrawRequests() const { return redraw_requests_; }
  int FramesRendered() const { return frames_rendered_; }
  // The retained picture as it stands, hint included; brings pending drawing up to date.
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
  void FitToScreen();
  void PlaceHint();
  void SchedulePresent();
  void Present();
  bool StartsBlack() const;
  void PresentHintStripOnly();
  QImage* Canvas();
  QSize DeviceSize() const;

  PlatformServices services_;
  PatternState state_;
  ::RasterSurface surface_;  // qualified: QSurface has an enumerator of the same name
  HintLabel hint_;
  QTimer blink_timer_;
  bool blink_hidden_ = false;
  std::int16_t blink_count_ = 1;

  QBackingStore store_;
  QImage own_canvas_;  // only when the backing store is not 32 bits deep
  bool picture_stale_ = true;
  bool black_until_presented_ = false;
  bool presented_once_ = false;
  // The store holds the picture only in the hint's strip; the window system shows black
  // elsewhere. The first present of anything beyond the strip draws the whole picture.
  bool strip_only_ = false;
  bool present_posted_ = false;
  bool shown_once_ = false;
  bool ending_ = false;
  int redraw_requests_ = 0;
  int frames_rendered_ = 0;
};
