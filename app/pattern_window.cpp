#include "pattern_window.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "help_launcher.h"
#include "key_translation.h"

namespace {
const QEvent::Type kPresentEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
constexpr int kHintPointSize = 30;
constexpr int kNoticePointSize = 14;
}  // namespace

PatternWindow::PatternWindow(PlatformServices services, QScreen* screen)
    : QWindow(screen), services_(services), store_(this) {
  setFlags(Qt::Window | Qt::FramelessWindowHint);
  setTitle(services_.App.Title());
  setIcon(QIcon(QStringLiteral(":/vistrel.png")));
  hint_.SetFont(QStringLiteral("Times New Roman"), kHintPointSize);
  blink_timer_.setInterval(HintBlink::kIntervalMs);
  connect(&blink_timer_, &QTimer::timeout, this, &PatternWindow::OnBlinkTick);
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
  if (handle() != nullptr && isVisible() && s->devicePixelRatio() != devicePixelRatio()) {
    // Qt 6.4 on Wayland keeps a window's buffer scale when its output's scale changes, and the
    // compositor would stretch the picture; a new native window takes the output's scale.
    destroy();
    setGeometry(s->geometry());
    showFullScreen();
  }
  setGeometry(s->geometry());
  PlaceHint();
  picture_stale_ = true;
  SchedulePresent();
}

void PatternWindow::ShowNotice(const QString& text) {
  notice_.emplace();
  notice_->SetCaption(text);
  notice_->SetFont(QStringLiteral("Times New Roman"), kNoticePointSize);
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
  if (event->type() == kPresentEvent) {
    present_posted_ = false;
    Present();
    return true;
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
  if (picture_stale_ || blink_.HintVisible() != hint_.Painted() || DeviceSize() != drawn_size_) {
    Present();
  } else if (strip_only_) {
    // The window system has painted the uncovered part black again; only the hint is ours.
    if (hint_.Painted()) store_.flush(hint_.Geometry());
  } else {
    // Uncovered again: the retained picture goes back on screen as it is, nothing is redrawn.
    store_.flush(QRect(QPoint(0, 0), size()));
  }
}

void PatternWindow::resizeEvent(QResizeEvent* /*event*/) {
  picture_stale_ = true;
  SchedulePresent();
}

QSize PatternWindow::DeviceSize() const {
  const qreal ratio = devicePixelRatio();
  return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

QImage* PatternWindow::Canvas() {
  auto* image = dynamic_cast<QImage*>(store_.paintDevice());
  if (image && image->depth() == 32) return image;
  if (own_canvas_.size() != DeviceSize()) {
    own_canvas_ = QImage(DeviceSize(), QImage::Format_RGB32);
    own_canvas_.setDevicePixelRatio(devicePixelRatio());
    picture_stale_ = true;
  }
  return &own_canvas_;
}

void PatternWindow::SchedulePresent() {
  if (present_posted_ || ending_) return;
  present_posted_ = true;
  QCoreApplication::postEvent(this, new QEvent(kPresentEvent));
}

void PatternWindow::Present() {
  if (ending_ || !isExposed() || width() <= 0 || height() <= 0) return;
  if (store_.size() != size()) {
    store_.resize(size());
    picture_stale_ = true;
  }
  if (picture_stale_ && !presented_once_ && black_until_presented_ && StartsBlack()) {
    PresentHintStripOnly();
    return;
  }
  presented_once_ = true;
  // A new scale or resolution may arrive with no resize: any other size of pixels is a new picture.
  if (DeviceSize() != drawn_size_) picture_stale_ = true;
  const qreal ratio = devicePixelRatio();
  QRegion dirty;
  if (picture_stale_) {
    dirty = QRect(QPoint(0, 0), size());
  } else if (blink_.HintVisible() != hint_.Painted()) {
    dirty = hint_.Geometry();
  } else {
    return;
  }

  store_.beginPaint(dirty);
  QImage* canvas = Canvas();
  if (picture_stale_) {
    hint_.Forget();
    // Rows and columns both measure the one image they are drawn into, so they agree after any
    // change of scale, resolution or monitor, as at a fresh start.
    surface_.SetScreenSize(canvas->size());
    drawn_size_ = canvas->size();
    surface_.Bind(canvas);
    ::ReDraw(state_, surface_);
    surface_.Bind(nullptr);
    if (notice_) {
      notice_->Forget();
      notice_->PaintOver(*canvas);
    }
    picture_stale_ = false;
    strip_only_ = false;
    ++frames_rendered_;
  }
  if (blink_.HintVisible() && !hint_.Painted()) {
    hint_.PaintOver(*canvas);
  } else if (!blink_.HintVisible() && hint_.Painted()) {
    hint_.Erase(*canvas);
  }
  if (canvas == &own_canvas_) {
    QPainter painter(store_.paintDevice());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : dirty) {
      painter.drawImage(QRectF(r), own_canvas_,
                        QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }
  }
  store_.endPaint();
  store_.flush(dirty);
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
  drawn_size_ = DeviceSize();  // the black picture the window system shows
  picture_stale_ = false;
  hint_.Forget();
  if (!blink_.HintVisible()) return;
  const QRegion strip(hint_.Geometry());
  store_.beginPaint(strip);
  QImage* canvas = Canvas();
  {
    QPainter painter(canvas);
    painter.fillRect(hint_.Geometry(), Qt::black);
  }
  hint_.PaintOver(*canvas);
  if (canvas == &own_canvas_) {
    const qreal ratio = devicePixelRatio();
    QPainter painter(store_.paintDevice());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect r = hint_.Geometry();
    painter.drawImage(QRectF(r), own_canvas_,
                      QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
  }
  store_.endPaint();
  store_.flush(strip);
}

QImage PatternWindow::Picture() {
  if (present_posted_) {
    present_posted_ = false;
    Present();
  }
  if (strip_only_) {
    picture_stale_ = true;
    Present();
  }
  if (!own_canvas_.isNull()) return own_canvas_.copy();
  auto* image = dynamic_cast<QImage*>(store_.paintDevice());
  return image ? image->copy() : QImage();
}
