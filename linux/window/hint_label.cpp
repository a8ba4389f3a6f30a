/*
 * Measures and paints one centred line of text with the same font, so the font must be set before
 * the strip is sized from its height.
 */
#include "hint_label.h"

#include <QFontMetrics>
#include <QPainter>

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
  const QRectF r(rect_);
  // Rounds outward to whole pixels: at ratio 1.5, top 101 and height 45 span 151.5 to 219, giving
  // rows 151 to 218.
  return QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect();
}

void HintLabel::Paint(QPainter& painter) const {
  painter.fillRect(rect_, Qt::black);
  painter.setPen(text_colour_);
  painter.setFont(font_);
  painter.drawText(rect_, Qt::AlignCenter, caption_);
}
