#include "pattern_window.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "help_launcher.h"
#include "key_translation.h"
#include "qimage_pixels.h"
#include "window_icon.h"

namespace {
const QEvent::Type kPresentEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
constexpr int kHintPointSize = 30;
constexpr int kNoticePointSize = 14;
// How often a frame held back for a free buffer is tried again.
constexpr int kFrameWaitMs = 5;
// How long a frame waits for the window system's update request before it is drawn anyway: the
// request is lost with the native window it was made for (a change of scale replaces it).
constexpr int kUpdateRequestPatienceMs = 100;
}  // namespace

PatternWindow::PatternWindow(PlatformServices services, QScreen* screen)
    : QWindow(screen),
      services_(services),
      source_{[this](QImage& band, QPoint origin) { PaintBand(band, origin); },
              [this](FillSink& sink, const QRect& area) { FillPatterns(sink, area); },
              {}} {
  setFlags(Qt::Window | Qt::FramelessWindowHint);
  setTitle(services_.App.Title());
  setIcon(WindowIcon());
  hint_.SetFont(QStringLiteral("Times New Roman"), kHintPointSize);
  blink_timer_.setInterval(HintBlink::kIntervalMs);
  connect(&blink_timer_, &QTimer::timeout, this, &PatternWindow::OnBlinkTick);
  frame_wait_.setSingleShot(true);
  frame_wait_.setInterval(kFrameWaitMs);
  connect(&frame_wait_, &QTimer::timeout, this, &PatternWindow::SchedulePresent);
  update_patience_.setSingleShot(true);
  update_patience_.setInterval(kUpdateRequestPatienceMs);
  connect(&update_patience_, &QTimer::timeout, this, &PatternWindow::PresentIfScheduled);
  connect(this, &QWindow::screenChanged, this, [this](QScreen* s) {
    if (s) {
      connect(s, &QScreen::geometryChanged, this, &PatternWindow::FitToScreen,
              Qt::UniqueConnection);
    }
    FitToScreen();
  });
  if (QScreen* s = this->screen()) {
    connect(s, &QScreen::geometryChanged, this, &PatternWindow::FitToScreen, Qt::UniqueConnection);
  }
  FitToScreen();
}

PatternWindow::~PatternWindow() = default;

// The window, the surface's idea of the screen and the hint follow the screen's geometry.
void PatternWindow::FitToScreen() {
  QScreen* s = screen();
  if (!s) return;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
  if (handle() != nullptr && isVisible() && s->devicePixelRatio() != devicePixelRatio()) {
    // Qt 6.4 on Wayland keeps a window's buffer scale when its output's scale changes, and the
    // compositor would stretch the picture; a new native window takes the output's scale. Later
    // Qt follows the output itself, and a window's fractional scale differs from its screen's
    // whole one by design.
    destroy();
    setGeometry(s->geometry());
    showFullScreen();
  }
#endif
  setGeometry(s->geometry());
  // The screen's new pixels may want another presenter (a fractional scale on Wayland, or a
  // whole one again).
  presenter_.reset();
  PlaceHint();
  picture_stale_ = true;
  SchedulePresent();
}

void PatternWindow::SetExactnessCheck(ExactnessCheck check, std::ostream& err) {
  exactness_check_ = std::move(check);
  notice_err_ = &err;
  CheckExactness();
}

// The presenter decides the picture's pixels; whether they are the screen's is the platform's to
// say. Asked again for every new presenter and every change of screen.
void PatternWindow::CheckExactness() {
  if (!exactness_check_ || !presenter_ || screen() == nullptr) return;
  // Between two settings of a screen the compositor may size the window for neither (a new
  // mode at the old scale): its picture is judged once the window covers the screen again.
  if (size() != screen()->geometry().size()) return;
  std::optional<std::string> text = exactness_check_(*screen(), presenter_->PictureSize());
  if (text == notice_text_) return;
  notice_text_ = std::move(text);
  if (notice_text_) {
    *notice_err_ << "vistrel: " << *notice_text_ << std::endl;
    notice_.emplace();
    notice_->SetCaption(QString::fromStdString(*notice_text_));
    notice_->SetFont(QStringLiteral("Times New Roman"), kNoticePointSize);
  } else {
    notice_.reset();
  }
  PlaceHint();
  picture_stale_ = true;
  SchedulePresent();
}

void PatternWindow::PlaceHint() {
  const QSize screen_size = screen() ? screen()->geometry().size() : size();
  const int height = hint_.TextHeight();
  hint_.SetGeometry(QRect(0, (screen_size.height() - height) / 2, screen_size.width(), height));
  if (notice_) notice_->SetGeometry(QRect(0, 0, screen_size.width(), notice_->TextHeight()));
}

void PatternWindow::OnBlinkTick() {
  blink_.Tick();
  if (!blink_.Running()) blink_timer_.stop();
  SchedulePresent();
}

void PatternWindow::DismissHint() {
  const bool was_visible = blink_.HintVisible();
  blink_.Dismiss();
  blink_timer_.stop();
  if (was_visible) SchedulePresent();
}

void PatternWindow::RequestRedraw() {
  ++redraw_requests_;
  picture_stale_ = true;
  SchedulePresent();
}

void PatternWindow::ShowHelpFailure(const HelpFailure& failure) {
  services_.Messages.Show(HelpFailureMessage(failure.PagePath), services_.App.Title());
}

void PatternWindow::HandleKey(const KeyStroke& stroke) {
  if (ending_) return;
  const KeyEffects effects = ApplyKey(state_, stroke);
  if (effects.StartHelp) {
    const auto failure = StartHelp(services_.Processes, services_.App,
                                   [this](const HelpFailure& late) { ShowHelpFailure(late); });
    if (failure) {
      ShowHelpFailure(*failure);
      // The hint stays, so the user still sees where help is; only a typed character, which is
      // a key of its own, removes it.
      if (!stroke.Character) return;
    }
  }
  DismissHint();
  if (effects.Quit) {
    ending_ = true;
    services_.App.EndProgram();
    return;
  }
  if (effects.Redraw) RequestRedraw();
}

void PatternWindow::keyPressEvent(QKeyEvent* event) {
  HandleKey(TranslateKey(*event, native_keys_));
  event->accept();
}

void PatternWindow::mousePressEvent(QMouseEvent* event) {
  Click();
  event->accept();
}

bool PatternWindow::event(QEvent* event) {
  if (event->type() == kPresentEvent ||
      (event->type() == QEvent::UpdateRequest && present_posted_)) {
    PresentIfScheduled();
    return true;
  }
  if (event->type() == QEvent::PlatformSurface &&
      static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
          QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
    // A presenter is bound to the native surface; a new surface gets a new one.
    presenter_.reset();
    picture_stale_ = true;
  }
  return QWindow::event(event);
}

void PatternWindow::exposeEvent(QExposeEvent* /*event*/) {
  if (!isExposed()) return;
  if (!shown_once_) {
    shown_once_ = true;
    // The blink is timed from the moment the window is first on screen.
    blink_.Start();
    if (blink_.Running()) blink_timer_.start();
    picture_stale_ = true;
  }
  if (!EnsurePresenter()) return;
  if (picture_stale_ || blink_.HintVisible() != hint_shown_ || PictureSize() != drawn_size_) {
    Present();
  } else if (strip_only_) {
    // The window system has painted the uncovered part black again; only the hint is ours.
    if (hint_shown_) presenter_->Restore(HintRegion(), Source());
  } else {
    // Uncovered again: the picture goes back on screen as it is, nothing new is drawn.
    presenter_->Restore(QRect(QPoint(0, 0), drawn_size_), Source());
  }
}

void PatternWindow::resizeEvent(QResizeEvent* /*event*/) {
  picture_stale_ = true;
  SchedulePresent();
}

bool PatternWindow::EnsurePresenter() {
  if (!presenter_ && handle() != nullptr) {
    presenter_ = MakePicturePresenter(*this);
    CheckExactness();
  }
  return presenter_ != nullptr;
}

QSize PatternWindow::PictureSize() const {
  return presenter_ ? presenter_->PictureSize() : DevicePixels(*this);
}

// The hint's strip in the picture's pixels.
QRegion PatternWindow::HintRegion() const {
  const qreal scale = width() > 0 ? qreal(PictureSize().width()) / width() : 1.0;
  return hint_.DeviceRect(scale) & QRect(QPoint(0, 0), PictureSize());
}

QRegion PatternWindow::NoticeRegion() const {
  if (!notice_) return {};
  const qreal scale = width() > 0 ? qreal(PictureSize().width()) / width() : 1.0;
  return notice_->DeviceRect(scale) & QRect(QPoint(0, 0), PictureSize());
}

const PictureSource& PatternWindow::Source() {
  source_.Text = NoticeRegion();
  if (hint_shown_) source_.Text += HintRegion();
  return source_;
}

// The one frame scheduled, whichever of the posted event, the update request and its patience
// comes first; the others find nothing to do.
void PatternWindow::PresentIfScheduled() {
  if (!present_posted_) return;
  present_posted_ = false;
  update_patience_.stop();
  Present();
}

void PatternWindow::SchedulePresent() {
  if (present_posted_ || ending_) return;
  present_posted_ = true;
  if (presenter_ && presenter_->PacedByWindowSystem()) {
    requestUpdate();
    update_patience_.start();
  } else {
    QCoreApplication::postEvent(this, new QEvent(kPresentEvent));
  }
}

// Any part of the picture, from the state alone: the generators' band, then the notice and the
// hint over it in the window's logical coordinates.
void PatternWindow::PaintBand(QImage& band, QPoint origin) {
  const QSize picture = PictureSize();
  surface_.SetScreenSize(PixelSizeOf(picture));
  surface_.Bind(PixelsOf(band), PixelPointOf(origin), PixelSizeOf(picture));
  ::ReDraw(state_, surface_);
  surface_.Unbind();
  if (!notice_ && !hint_shown_) return;
  QPainter painter(&band);
  painter.translate(-origin);
  if (width() > 0 && height() > 0) {
    painter.scale(qreal(picture.width()) / width(), qreal(picture.height()) / height());
  }
  if (notice_) notice_->Paint(painter);
  if (hint_shown_) hint_.Paint(painter);
}

// The generators' part of an area alone, as rectangles: the text over it is PaintBand's.
void PatternWindow::FillPatterns(FillSink& sink, const QRect& area) {
  const QSize picture = PictureSize();
  surface_.SetScreenSize(PixelSizeOf(picture));
  surface_.Bind(sink, PixelRectOf(area), PixelSizeOf(picture));
  ::ReDraw(state_, surface_);
  surface_.Unbind();
}

void PatternWindow::Present() {
  if (ending_ || !isExposed() || width() <= 0 || height() <= 0 || !EnsurePresenter()) return;
  const QSize picture = PictureSize();
  if (picture.isEmpty()) return;
  if (!presenter_->ReadyForFrame()) {
    // Whatever changes meanwhile goes into the one frame drawn then.
    frame_wait_.start();
    return;
  }
  if (picture_stale_ && !presented_once_ && black_until_presented_ && StartsBlack()) {
    PresentHintStripOnly();
    return;
  }
  presented_once_ = true;
  // A new scale or resolution may arrive with no resize: any other size of pixels is a new picture.
  if (picture != drawn_size_) {
    picture_stale_ = true;
    // Whether these pixels are the screen's was asked for the size the presenter had then.
    CheckExactness();
  }
  QRegion dirty;
  if (picture_stale_) {
    dirty = QRect(QPoint(0, 0), picture);
  } else if (blink_.HintVisible() != hint_shown_) {
    dirty = HintRegion();
  } else {
    return;
  }
  hint_shown_ = blink_.HintVisible();
  presenter_->Present(dirty, Source());
  RunAfterFirstFrame();
  if (picture_stale_) {
    // Rows and columns both measure the one picture they are drawn into, so they agree after any
    // change of scale, resolution or monitor, as at a fresh start.
    drawn_size_ = picture;
    picture_stale_ = false;
    strip_only_ = false;
    ++frames_rendered_;
  }
}

bool PatternWindow::StartsBlack() const {
  // A notice is drawn with the whole picture, never in the hint's strip alone.
  if (notice_) return false;
  return std::none_of(state_.PatternOn.begin(), state_.PatternOn.end(), [](bool on) { return on; });
}

// The start picture is black, and so is the window on screen already: drawing the whole frame
// would first-touch every page of a fresh buffer and have the server copy it all, for no change.
void PatternWindow::PresentHintStripOnly() {
  presented_once_ = true;
  strip_only_ = true;
  drawn_size_ = PictureSize();  // the black picture the window system shows
  picture_stale_ = false;
  hint_shown_ = blink_.HintVisible();
  if (hint_shown_) {
    presenter_->Present(HintRegion(), Source());
    RunAfterFirstFrame();
  }
}

void PatternWindow::RunAfterFirstFrame() {
  if (after_first_frame_) std::exchange(after_first_frame_, nullptr)();
}

QImage PatternWindow::Picture() {
  PresentIfScheduled();
  if (strip_only_) {
    picture_stale_ = true;
    Present();
  }
  QImage frame = presenter_ ? presenter_->Frame() : QImage();
  if (!frame.isNull()) return frame;
  QImage painted(PictureSize(), QImage::Format_RGB32);
  if (!painted.isNull()) PaintBand(painted, QPoint(0, 0));
  return painted;
}
