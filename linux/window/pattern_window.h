#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app_info.h"
#include "key_commands.h"
#include "key_translation.h"
#include "message_box.h"
#include "pattern_state.h"
#include "picture_presenter.h"
#include "process_starter.h"
#include "session.h"

struct HelpFailure;
class PatternWindow;

// F1's opener for the session: the document opener through the platform's process start.
class WindowHelpOpener final : public HelpOpener {
 public:
  explicit WindowHelpOpener(PatternWindow& window) : window_(window) {}
  std::optional<std::string> Open() override;

 private:
  PatternWindow& window_;
};

// The platform services the window calls; tests hand in fakes.
struct PlatformServices {
  ProcessStarter& Processes;
  MessageBox& Messages;
  AppInfo& App;
};

// The one full-screen window: toolkit events in, one present out. What a key, a click or a tick
// does, and what the picture and its text look like, is the session's business; the window turns
// its answers into pixels on screen. Every part of the picture is painted from the state, hint and
// notice included, so the presenter may keep the frame or paint it again band by band; a burst of
// keys costs one frame: the redraw waits for the pending input.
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
  void Click();
  void OnBlinkTick();

  const PatternState& State() const { return session_.State(); }
  const HintBlink& Blink() const { return session_.Blink(); }
  // The hint's strip in the picture's device pixels, shown or not.
  QRect HintRect() const;
  // Says why a picture of this many device pixels is not exact on the screen (the compositor
  // scales it), or nothing when it is exact.
  using ExactnessCheck = std::function<std::optional<std::string>(const QScreen&, QSize picture)>;
  // From now on, whenever the window gets a new presenter or its screen changes, the check's
  // answer stands in red at the top of the screen, over every picture, and is written to `err`
  // each time it comes up; when the picture is exact again it goes.
  void SetExactnessCheck(ExactnessCheck check, std::ostream& err);
  // Runs `action` once, right after the window's first picture has gone to the window system
  // (the window is then mapped).
  void AfterFirstFrame(std::function<void()> action) { after_first_frame_ = std::move(action); }
  // The screen's pixels may have changed with no word from the toolkit: the window fits itself
  // to the screen again, as after a change of its geometry.
  void FollowScreen() { FitToScreen(); }
  // Asks the exactness check again, for an answer that may change with time alone.
  void RecheckExactness() { CheckExactness(); }
  // The notice on screen, if any.
  const std::optional<std::string>& Notice() const { return session_.Notice(); }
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
  friend class WindowHelpOpener;
  void Carry(const SessionEffects& effects);
  void RequestRedraw();
  void FitToScreen();
  // Tells the session the picture's pixels and density, as the presenter has them now.
  void SyncPicture();
  void SchedulePresent();
  void PresentIfScheduled();
  void Present();
  bool StartsBlack() const;
  void PresentHintStripOnly();
  void PaintBand(QImage& band, QPoint origin);
  void FillPatterns(FillSink& sink, const QRect& area);
  // The source with the text as it stands now.
  const PictureSource& Source();
  bool EnsurePresenter();
  void CheckExactness();
  void RunAfterFirstFrame();
  QSize PictureSize() const;
  QRegion HintRegion() const;

  PlatformServices services_;
  // The platform is fixed for the life of the process: asked once, not on every key.
  const bool native_keys_ = PlatformHasNativeKeycodes(QGuiApplication::platformName());
  Session session_;
  WindowHelpOpener opener_{*this};
  ExactnessCheck exactness_check_;
  std::ostream* notice_err_ = nullptr;
  std::function<void()> after_first_frame_;
  QTimer blink_timer_;
  QTimer frame_wait_;
  QTimer update_patience_;

  std::unique_ptr<PicturePresenter> presenter_;
  PictureSource source_;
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
