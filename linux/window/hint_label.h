#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The start-up hint's look: red text on an opaque black strip as wide as the screen, painted
// over the picture; hiding it means painting that strip of the picture again. When it shows is
// HintBlink's business.
class HintLabel {
 public:
  HintLabel();

  void SetFont(const QString& family, int point_size);
  // Auto-size: the strip is as tall as one line of the text in the current font.
  int TextHeight() const;
  void SetGeometry(const QRect& logical_rect) { rect_ = logical_rect; }
  const QRect& Geometry() const { return rect_; }

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption) { caption_ = caption; }
  const QFont& Font() const { return font_; }

  // The strip's rectangle in device pixels of an image with the given ratio.
  QRect DeviceRect(qreal device_pixel_ratio) const;
  // Paints the strip in the painter's logical coordinates.
  void Paint(QPainter& painter) const;

 private:
  QString caption_;
  QFont font_;
  QColor text_colour_;
  QRect rect_;
};
