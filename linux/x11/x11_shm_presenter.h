#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "picture_presenter.h"

struct xcb_connection_t;

// How the picture travels to the X server: strips of shared memory, each `rows` rows of the
// picture's width, used in turn. A strip is painted again only once the server has read it.
// Every band costs a put and a paint call of the whole pattern set, so a frame is a fixed
// number of bands at any size (bench/strip_bench measures the choice).
struct ShmStripLayout {
  static constexpr int kBandsPerFrame = 16;
  int rows = 0;  // 0: the picture's height / kBandsPerFrame
  int strips = 2;
};

// Presents the patterns as filled rectangles, which the server paints at memory speed with no
// frame in this process and nothing to copy, so a whole picture reaches the screen in one burst;
// text, and any picture offered only as pixels, goes through a few small shared-memory strips
// reused band by band while they are in the cache. Keeps no copy of the picture: an uncovered
// area is painted again from the window's state.
class X11ShmPresenter final : public PicturePresenter {
 public:
  // The window may be replaced (a new native window): asked before every present.
  using WindowId = std::function<std::uint32_t()>;
  using PictureSizeSource = std::function<QSize()>;

  // Nothing when the server has no usable shared memory (no MIT-SHM, or a server on another
  // machine), when QT_XCB_NO_MITSHM is set, or when the window's visual is not 24- or 32-bit
  // true colour with 32-bit pixels in this machine's byte order.
  static std::unique_ptr<X11ShmPresenter> Create(xcb_connection_t* connection, WindowId window,
                                                 PictureSizeSource picture_size,
                                                 ShmStripLayout layout = {});
  ~X11ShmPresenter() override;

  QSize PictureSize() const override { return picture_size_(); }
  void Present(const QRegion& dirty, const PictureSource& source) override;
  void Restore(const QRegion& exposed, const PictureSource& source) override;
  // No frame is kept: the caller paints one from the state when it needs it.
  QImage Frame() override { return {}; }

  // Waits until the server has read every strip sent so far and done every fill.
  void Finish();
  // Pixels one strip holds: no painted band is larger.
  int StripPixels() const { return strip_pixels_; }

 private:
  struct Strip;
  class RectangleFiller;
  X11ShmPresenter(xcb_connection_t* connection, WindowId window, PictureSizeSource picture_size,
                  ShmStripLayout layout, std::uint8_t depth);
  int StripPixelsFor(QSize picture) const;
  bool AllocateStrips(QSize picture);
  void ReleaseStrips();
  void WaitUntilRead(Strip& strip);
  bool AlreadyRead(Strip& strip);
  Strip& NextStrip();
  void Send(const QRegion& area, const PictureSource& source);
  void SendBands(const QRegion& area, const PaintPicture& paint);
  void SendRectangles(const QRegion& area, const FillPicture& fill);
  // The GC that fills with a 2x2 tile of the two colours, aligned with the window's origin.
  std::uint32_t CheckerboardGc(std::uint32_t window, Colour even, Colour odd);

  xcb_connection_t* connection_;
  WindowId window_;
  PictureSizeSource picture_size_;
  ShmStripLayout layout_;
  std::uint8_t depth_;
  std::uint32_t gc_ = 0;
  std::uint32_t tile_gc_ = 0;  // 0 until the first checkerboard
  std::uint32_t tile_ = 0;
  Colour tile_even_ = 0;
  Colour tile_odd_ = 0;
  std::size_t max_rectangles_ = 0;  // in one fill request
  std::vector<Strip> strips_;
  int strip_pixels_ = 0;
  std::size_t next_ = 0;
};

// The presenter for a toolkit window on X11, or nothing on another platform or where the
// server or the window's visual does not allow it.
std::unique_ptr<PicturePresenter> MakeX11ShmPresenter(QWindow& window);
