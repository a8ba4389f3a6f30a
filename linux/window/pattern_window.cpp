#include "pattern_window.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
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

std::optional<std::string> WindowHelpOpener::Open() {
  PlatformServices& services = window_.services_;
  const auto failure = StartHelp(services.Processes, services.App, [this](const HelpFailure& late) {
    window_.Carry(window_.session_.HelpFailedLater(late.PagePath.toStdString()));
  });
  if (failure) return failure->PagePath.toStdString();
  return std::nullopt;
}

// The window and the picture's size follow the screen's geometry.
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
  if (text == session_.Notice()) return;
  if (text) *notice_err_ << "vistrel: " << *text << std::endl;
  session_.SetNotice(std::move(text));
  // The notice's strip may grow or shrink: the whole picture, drawn once.
  picture_stale_ = true;
  SchedulePresent();
}

void PatternWindow::OnBlinkTick() { Carry(session_.Tick()); }

void PatternWindow::RequestRedraw() {
  ++redraw_requests_;
  picture_stale_ = true;
  SchedulePresent();
}

// What the session asks for after an event, in its order: the box first (modal), then the end,
// then the frame.
void PatternWindow::Carry(const SessionEffects& effects) {
  if (ending_) return;
  if (!session_.BlinkRunning()) blink_timer_.stop();
  if (effects.HelpFailure) {
    services_.Messages.Show(QString::fromStdString(effects.HelpFailure->Text),
                            QString::fromStdString(effects.HelpFailure->Caption));
  }
  if (effects.Quit) {
    ending_ = true;
    services_.App.EndProgram();
    return;
  }
  if (effects.Redraw) RequestRedraw();
  if (effects.TextChanged) SchedulePresent();
}

void PatternWindow::HandleKey(const KeyStroke& stroke) {
  if (ending_) return;
  Carry(session_.Key(stroke, opener_));
}

void PatternWindow::keyPressEvent(QKeyEvent* event) {
  HandleKey(TranslateKey(*event, native_keys_));
  event->accept();
}

void PatternWindow::Click() { Carry(session_.Click()); }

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
    session_.Start();
    if (session_.BlinkRunning()) blink_timer_.start();
    picture_stale_ = true;
  }
  if (!EnsurePresenter()) return;
  if (picture_stale_ || session_.HintVisible() != hint_shown_ || PictureSize() != drawn_size_) {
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

namespace {
QRect QRectOf(const PixelRect& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
}  // namespace

// The session lays the text out in the picture's pixels, at the screen's density: the presenter's
// pixels per point of the window.
void PatternWindow::SyncPicture() {
  const QSize picture = PictureSize();
  const double scale = width() > 0 ? double(picture.width()) / width() : 1.0;
  session_.SetPicture(PixelSizeOf(picture), scale);
}

QRect PatternWindow::HintRect() const { return QRectOf(session_.Overlay().HintArea()); }

// The hint's strip in the picture's pixels.
QRegion PatternWindow::HintRegion() const {
  return HintRect() & QRect(QPoint(0, 0), PictureSize());
}

const PictureSource& PatternWindow::Source() {
  SyncPicture();
  source_.Text = QRegion();
  for (const PixelRect& area : session_.TextAreas()) source_.Text += QRectOf(area);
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

// Any part of the picture, from the session alone: the patterns, then the text over them.
void PatternWindow::PaintBand(QImage& band, QPoint origin) {
  SyncPicture();
  session_.Render(PixelsOf(band), PixelPointOf(origin));
}

// The patterns' part of an area alone, as rectangles: the text over it is PaintBand's.
void PatternWindow::FillPatterns(FillSink& sink, const QRect& area) {
  SyncPicture();
  session_.RenderPatterns(sink, PixelRectOf(area));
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
  } else if (session_.HintVisible() != hint_shown_) {
    dirty = HintRegion();
  } else {
    return;
  }
  hint_shown_ = session_.HintVisible();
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
  if (session_.Notice()) return false;
  const auto& on = session_.State().PatternOn;
  return std::none_of(on.begin(), on.end(), [](bool k) { return k; });
}

// The start picture is black, and so is the window on screen already: drawing the whole frame
// would first-touch every page of a fresh buffer and have the server copy it all, for no change.
void PatternWindow::PresentHintStripOnly() {
  presented_once_ = true;
  strip_only_ = true;
  drawn_size_ = PictureSize();  // the black picture the window system shows
  picture_stale_ = false;
  hint_shown_ = session_.HintVisible();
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
