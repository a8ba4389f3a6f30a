/*
 * Paints a caption strip over a picture and can take it off again. PaintOver copies the covered
 * pixels before drawing, and Erase writes them back and drops the copy, so a non-null saved_ is
 * what marks the strip as painted.
 */
#include "hint_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstring>

HintLabel::HintLabel()
    : caption_(QStringLiteral("Press F1 for help")), text_colour_(QColor::fromRgb(255, 0, 0)) {}

void HintLabel::SetFont(const QString& family, int point_size) {
  font_ = QFont(family);
  // A missing face falls back to another serif rather than whatever the default is.
  font_.setStyleHint(QFont::Serif);
  font_.setPointSize(point_size);
}

int HintLabel::TextHeight() const { return QFontMetrics(font_).height(); }

QRect HintLabel::DeviceRect(qreal ratio) const {
  // Rounds outwards so that partly covered pixels are saved too: at ratio 1.5, a strip at y 10 and
  // 45 high spans 15 to 82.5 and takes rows 15 to 82.
  const QRectF r(rect_);
  return QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect();
}

void HintLabel::PaintOver(QImage& image) {
  // Clipped to the image, because Erase uses this rectangle to address scan lines directly.
  saved_rect_ = DeviceRect(image.devicePixelRatio()).intersected(image.rect());
  saved_ = image.copy(saved_rect_);
  QPainter painter(&image);
  painter.fillRect(rect_, Qt::black);
  painter.setPen(text_colour_);
  painter.setFont(font_);
  painter.drawText(rect_, Qt::AlignCenter, caption_);
}

void HintLabel::Erase(QImage& image) {
  if (saved_.isNull()) return;
  // Four bytes per pixel: the image must be in a 32-bit format.
  const auto row_bytes = static_cast<std::size_t>(saved_rect_.width()) * 4;
  for (int y = 0; y < saved_rect_.height(); ++y) {
    std::memcpy(image.scanLine(saved_rect_.top() + y) + static_cast<std::ptrdiff_t>(saved_rect_.left()) * 4,
                saved_.constScanLine(y), row_bytes);
  }
  Forget();
}
