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
}  // namespace

PatternWindow::PatternWindow(PlatformServices services, QScreen* screen)
    : QWindow(screen), services_(services), store_(this) {
  setFlags(Qt::Window | Qt::FramelessWindowHint);
  setTitle(services_.App.Title());
  setIcon(QIcon(QStringLiteral(":/vistrel.png")));
  blink_timer_.setInterval(kBlinkIntervalMs);
  connect(&blink_timer_, &QTimer::timeout, this, &PatternWindow::OnBlinkTick);
  connect(this, &QWindow::screenChanged, this, [this](QScreen* s) {
    if (s) connect(s, &QScreen::geometryChanged, this, &PatternWindow::FitToScreen, Qt::UniqueConnection);
    FitToScreen();
  });
  if (QScreen* s = this->screen()) {
    connect(s, &QScreen::geometryChanged, this, &PatternWindow::FitToScreen, Qt::UniqueConnection);
  }
  Load();
}

PatternWindow::~PatternWindow() = default;

void PatternWindow::Load() {
  state_.PatternOn.fill(false);
  blink_hidden_ = false;
  hint_.SetFont(QStringLiteral("Times New Roman"), kHintPointSize);
  FitToScreen();
  blink_count_ = 1;
  surface_.SetPenWidth(kDefaultPenWidth);
  state_.GridCount = kDefaultGridCount;
}

// The window, the surface's idea of the screen and the hint follow the screen's geometry.
void PatternWindow::FitToScreen() {
  QScreen* s = screen();
  if (!s) return;
  setGeometry(s->geometry());
  surface_.SetScreenSize(s->geometry().size() * s->devicePixelRatio());
  PlaceHint();
  picture_stale_ = true;
  SchedulePresent();
}

void PatternWindow::PlaceHint() {
  const QSize screen_size = screen() ? screen()->geometry().size() : size();
  const int height = hint_.TextHeight();
  hint_.SetGeometry(QRect(0, (screen_size.height() - height) / 2, screen_size.width(), height));
}

void PatternWindow::OnBlinkTick() {
  if (blink_count_ == 2) {
    blink_timer_.stop();
    hint_.SetVisible(false);
  } else if (!blink_hidden_) {
    hint_.SetVisible(false);
    blink_hidden_ = true;
  } else {
    hint_.SetVisible(true);
    ++blink_count_;
    blink_hidden_ = false;
  }
  SchedulePresent();
}

void PatternWindow::DismissHint() {
  blink_timer_.stop();
  if (hint_.Visible()) {
    hint_.SetVisible(false);
    SchedulePresent();
  }
}

void PatternWindow::ReDraw() {
  ++redraw_requests_;
  picture_stale_ = true;
  SchedulePresent();
}

// The picture is drawn when the window next presents, so the reset asks for a redraw there.
void PatternWindow::SetDefault() {
  ResetSettings(state_, surface_);
  ReDraw();
}

void PatternWindow::KeyDown(std::int16_t key_code, std::int16_t shift) {
  // The one guarded handler: a failure ends it here, before the hint is dismissed.
  try {
    if (key_code == kKeyF1 && shift == 0) StartHelp(services_.Processes, services_.App);
    if (shift == kShiftMask && key_code >= kKeyDigit1 && key_code <= kKeyDigit6) {
      state_.PatternOn.at(static_cast<std::size_t>(key_code - kKeyDigit1 + 1)) = false;
      ReDraw();
    }
    DismissHint();
  } catch (const HelpStartError& error) {
    services_.Messages.Show(HelpFailureMessage(error.PagePath()), services_.App.Title());
  } catch (const std::exception&) {
    services_.Messages.Show(HelpFailureMessage(HelpPagePath(services_.App)),
                            services_.App.Title());
  }
}

void PatternWindow::KeyPress(std::int16_t character) {
  DismissHint();
  switch (character) {
    case 'q':
    case 'Q':
      ending_ = true;
      services_.App.EndProgram();
      return;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5': {
      bool& on = state_.PatternOn.at(static_cast<std::size_t>(character - '0'));
      if (!on) {
        on = true;
        ReDraw();
      }
      return;
    }
    case '6':
      state_.ColourIndex = static_cast<std::int16_t>((state_.ColourIndex + 1) % kPaletteSize);
      state_.PatternOn[6] = true;
      ReDraw();
      return;
    case '+':
      surface_.SetPenWidth(surface_.PenWidth() >= kMaxPenWidth
                               ? kMinPenWidth
                               : static_cast<std::int16_t>(surface_.PenWidth() + 1));
      ReDraw();
      return;
    case '-':
      surface_.SetPenWidth(surface_.PenWidth() <= kMinPenWidth
                               ? kMaxPenWidth
                               : static_cast<std::int16_t>(surface_.PenWidth() - 1));
      ReDraw();
      return;
    case ']':
      state_.GridCount = state_.GridCount >= kMaxGridCount
                             ? kMinGridCount
                             : static_cast<std::int16_t>(state_.GridCount + 1);
      ReDraw();
      return;
    case '[':
      state_.GridCount = state_.GridCount <= kMinGridCount
                             ? kMaxGridCount
                             : static_cast<std::int16_t>(state_.GridCount - 1);
      ReDraw();
      return;
    case 'd':
    case 'D':
      SetDefault();
      return;
    default:
      return;
  }
}

void PatternWindow::keyPressEvent(QKeyEvent* event) {
  const KeyStroke stroke =
      TranslateKey(*event, PlatformHasNativeKeycodes(QGuiApplication::platformName()));
  KeyDown(stroke.KeyCode, stroke.Modifiers);
  if (stroke.Character && !ending_) KeyPress(*stroke.Character);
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
    if (hint_.Visible()) blink_timer_.start();
    picture_stale_ = true;
  }
  if (picture_stale_ || hint_.Visible() != hint_.Painted()) {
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
  const qreal ratio = devicePixelRatio();
  QRegion dirty;
  if (picture_stale_) {
    dirty = QRect(QPoint(0, 0), size());
  } else if (hint_.Visible() != hint_.Painted()) {
    dirty = hint_.Geometry();
  } else {
    return;
  }

  store_.beginPaint(dirty);
  QImage* canvas = Canvas();
  if (picture_stale_) {
    hint_.Forget();
    surface_.Bind(canvas);
    ::ReDraw(state_, surface_);
    surface_.Bind(nullptr);
    picture_stale_ = false;
    strip_only_ = false;
    ++frames_rendered_;
  }
  if (hint_.Visible() && !hint_.Painted()) {
    hint_.PaintOver(*canvas);
  } else if (!hint_.Visible() && hint_.Painted()) {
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
  return std::none_of(state_.PatternOn.begin(), state_.PatternOn.end(), [](bool on) { return on; });
}

// The start picture is black, and so is the window on screen already: drawing the whole frame
// would first-touch every page of a fresh buffer and have the server copy it all, for no change.
void PatternWindow::PresentHintStripOnly() {
  presented_once_ = true;
  strip_only_ = true;
  picture_stale_ = false;
  hint_.Forget();
  if (!hint_.Visible()) return;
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
