#include "backing_store_presenter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

BackingStorePresenter::BackingStorePresenter(QWindow& window) : window_(window), store_(&window) {}

QSize BackingStorePresenter::PictureSize() const { return DevicePixels(window_); }

// The store speaks logical pixels; a device rectangle grows to the logical pixels covering it.
QRegion BackingStorePresenter::ToLogical(const QRegion& device) const {
  const qreal ratio = window_.devicePixelRatio();
  QRegion logical;
  for (const QRect& r : device) {
    logical += QRectF(QPointF(r.topLeft()) / ratio, QSizeF(r.size()) / ratio).toAlignedRect();
  }
  return logical;
}

void BackingStorePresenter::Present(const QRegion& dirty, const PictureSource& source) {
  if (store_.size() != window_.size()) store_.resize(window_.size());
  const QRegion logical = ToLogical(dirty) & QRect(QPoint(0, 0), window_.size());
  if (logical.isEmpty()) return;
  const qreal ratio = window_.devicePixelRatio();
  store_.beginPaint(logical);
  auto* stored = dynamic_cast<QImage*>(store_.paintDevice());
  QImage* canvas = stored;
  if (!stored || stored->depth() != 32) {
    if (own_canvas_.size() != PictureSize())
      own_canvas_ = QImage(PictureSize(), QImage::Format_RGB32);
    canvas = &own_canvas_;
  }
  for (const QRect& r : logical) {
    // Every device pixel the flush will send, painted in place: a view, not a copy.
    const QRect device =
        QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect() &
        canvas->rect();
    if (device.isEmpty()) continue;
    QImage band(canvas->bits() + device.top() * canvas->bytesPerLine() + device.left() * 4,
                device.width(), device.height(), canvas->bytesPerLine(), canvas->format());
    source.Paint(band, device.topLeft());
  }
  if (canvas == &own_canvas_) {
    QPainter painter(store_.paintDevice());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : logical) {
      painter.drawImage(QRectF(r), own_canvas_,
                        QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }
  }
  store_.endPaint();
  store_.flush(logical);
}

// Qt's Wayland plugin keeps each buffer until the compositor releases it, which KWin does only
// once it has shown the next: frames drawn faster than that took a third. Its update requests
// wait for the compositor's frame callback.
bool BackingStorePresenter::PacedByWindowSystem() const {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void BackingStorePresenter::Restore(const QRegion& exposed, const PictureSource& /*source*/) {
  store_.flush(ToLogical(exposed));
}

QImage BackingStorePresenter::Frame() {
  if (!own_canvas_.isNull()) return own_canvas_.copy();
  auto* stored = dynamic_cast<QImage*>(store_.paintDevice());
  return stored ? stored->copy() : QImage();
}
