#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// The start-up hint's look: red text on an opaque black strip as wide as the screen. It is
// painted over the picture and keeps the pixels it covers, so erasing it puts the picture back
// exactly. When it shows is HintBlink's business.
class HintLabel {
 public:
  HintLabel();

  void SetFont(const QString& family, int point_size);
  // Auto-size: the strip is as tall as one line of the text in the current font.
  int TextHeight() const;
  void SetGeometry(const QRect& logical_rect) { rect_ = logical_rect; }
  const QRect& Geometry() const { return rect_; }

  const QString& Caption() const { return caption_; }
  const QFont& Font() const { return font_; }

  // The strip's rectangle in device pixels of an image with the given ratio.
  QRect DeviceRect(qreal device_pixel_ratio) const;
  // Saves what lies beneath and paints the strip; Erase puts the saved pixels back.
  void PaintOver(QImage& image);
  void Erase(QImage& image);
  bool Painted() const { return !saved_.isNull(); }
  void Forget() { saved_ = QImage(); }

 private:
  QString caption_;
  QFont font_;
  QColor text_colour_;
  QRect rect_;
  QImage saved_;
  QRect saved_rect_;
};
