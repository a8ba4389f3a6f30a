#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <functional>
#include <memory>

#include "fill_sink.h"

class QWindow;

// Paints part of the picture from the window's state: band's top-left pixel is the picture's
// device pixel `origin`. band is RGB32 or premultiplied ARGB32 with no device-pixel ratio of its
// own; every call paints the same pixels for the same area, so any part can be painted again.
using PaintPicture = std::function<void(QImage& band, QPoint origin)>;

// The patterns over an area of the picture (device pixels) as solid rectangles in drawing order,
// each clipped to the area, without the text over them.
using FillPicture = std::function<void(FillSink& sink, const QRect& area)>;

// What a presenter may ask of the window's picture.
struct PictureSource {
  PaintPicture Paint;  // every pixel of a band, text included
  FillPicture Fill;    // may be empty: then only Paint
  QRegion Text;        // where text lies over the patterns: Fill does not give those pixels
};

// Puts the window's picture on screen. The window decides what changed; the presenter decides
// where the pixels live (the toolkit's retained frame, a strip reused band by band, a buffer of
// our own on the compositor) and paints exactly the parts it must show.
class PicturePresenter {
 public:
  virtual ~PicturePresenter() = default;
  PicturePresenter(const PicturePresenter&) = delete;
  PicturePresenter& operator=(const PicturePresenter&) = delete;

  // The picture's size in device pixels: the one size rows, columns and the hint are laid out in.
  virtual QSize PictureSize() const = 0;
  // Paints the dirty area (device pixels of the picture) anew and shows it.
  virtual void Present(const QRegion& dirty, const PictureSource& source) = 0;
  // The window system uncovered the area: shows it again as last presented, painting it again
  // only when the presenter keeps no copy.
  virtual void Restore(const QRegion& exposed, const PictureSource& source) = 0;
  // A copy of the frame as last presented, where the presenter keeps one in our memory; a null
  // image otherwise.
  virtual QImage Frame() = 0;
  // Whether the window should present only when the window system asks for the next frame
  // (QWindow::requestUpdate): the toolkit would take one more buffer for a frame drawn while
  // the compositor still reads the last two.
  virtual bool PacedByWindowSystem() const { return false; }
  // False while a new frame would need one more buffer because the compositor still reads all
  // of ours; the window tries again a moment later.
  virtual bool ReadyForFrame() { return true; }

 protected:
  PicturePresenter() = default;
};

// The window's size in its device pixels: the picture's size wherever the toolkit's own scale is
// the screen's.
QSize DevicePixels(const QWindow& window);

// The best presenter the platform offers for the window, whose native surface exists.
std::unique_ptr<PicturePresenter> MakePicturePresenter(QWindow& window);
