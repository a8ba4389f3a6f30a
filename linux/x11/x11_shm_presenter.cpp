#include "x11_shm_presenter.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QWindow>
#include <algorithm>

#if defined(VISTREL_WITH_XCB_SHM) && QT_CONFIG(xcb)
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

#include "fill_sink.h"

struct X11ShmPresenter::Strip {
  xcb_shm_seg_t segment = 0;
  void* memory = nullptr;
  // A request with a reply sent after the strip's last put: its reply means the server has
  // handled the put, and so has finished reading the strip.
  bool pending = false;
  xcb_get_input_focus_cookie_t read_mark{};
};

namespace {
template <typename Reply>
struct FreeDeleter {
  void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter<Reply>>;

bool HasSharedMemory(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
  if (extension == nullptr || !extension->present) return false;
  const ReplyPtr<xcb_shm_query_version_reply_t> version(
      xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
  return version != nullptr;
}

// The window's depth when its pixels are 32-bit 0xRRGGBB words in this machine's byte order,
// which is the layout of the bands we paint; 0 otherwise.
std::uint8_t UsableDepth(xcb_connection_t* connection, xcb_window_t window) {
  const ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, window), nullptr));
  if (!attributes) return 0;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const auto native_order = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                ? XCB_IMAGE_ORDER_LSB_FIRST
                                : XCB_IMAGE_ORDER_MSB_FIRST;
  if (setup->image_byte_order != native_order) return 0;

  std::uint8_t depth = 0;
  for (auto screens = xcb_setup_roots_iterator(setup); screens.rem && depth == 0;
       xcb_screen_next(&screens)) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem && depth == 0;
         xcb_depth_next(&depths)) {
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
           xcb_visualtype_next(&visuals)) {
        const xcb_visualtype_t& v = *visuals.data;
        if (v.visual_id != attributes->visual) continue;
        const bool true_colour = v._class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                                 v.red_mask == 0xFF0000 && v.green_mask == 0x00FF00 &&
                                 v.blue_mask == 0x0000FF;
        const std::uint8_t d = depths.data->depth;
        if (true_colour && (d == 24 || d == 32)) depth = d;
        break;
      }
    }
  }
  if (depth == 0) return 0;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
       xcb_format_next(&formats)) {
    if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32 ? depth : 0;
  }
  return 0;
}

// 0x00BBGGRR to the window's 0xRRGGBB, opaque where the visual has alpha.
std::uint32_t WindowPixel(Colour colour) {
  return 0xFF000000U | ((colour & 0xFFU) << 16) | (colour & 0xFF00U) | ((colour >> 16) & 0xFFU);
}
}  // namespace

std::unique_ptr<X11ShmPresenter> X11ShmPresenter::Create(xcb_connection_t* connection,
                                                         WindowId window,
                                                         PictureSizeSource picture_size,
                                                         ShmStripLayout layout) {
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) return nullptr;
  if (layout.rows < 0 || layout.strips < 1) return nullptr;
  // The toolkit's own switch, set where the server cannot see our segments (separate IPC
  // namespaces can even hand it another segment of the same number).
  if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return nullptr;
  const xcb_window_t id = window();
  if (id == 0 || !HasSharedMemory(connection)) return nullptr;
  const std::uint8_t depth = UsableDepth(connection, id);
  if (depth == 0) return nullptr;
  std::unique_ptr<X11ShmPresenter> presenter(
      new X11ShmPresenter(connection, std::move(window), std::move(picture_size), layout, depth));
  // A server on another machine announces the extension but cannot attach our memory: find
  // out now, while the caller can still choose another presenter.
  if (!presenter->AllocateStrips(presenter->PictureSize())) return nullptr;
  return presenter;
}

X11ShmPresenter::X11ShmPresenter(xcb_connection_t* connection, WindowId window,
                                 PictureSizeSource picture_size, ShmStripLayout layout,
                                 std::uint8_t depth)
    : connection_(connection),
      window_(std::move(window)),
      picture_size_(std::move(picture_size)),
      layout_(layout),
      depth_(depth) {
  // The request's own header is 12 bytes, each rectangle 8; a few thousand keep the buffer small.
  const std::size_t max_bytes = std::size_t{xcb_get_maximum_request_length(connection_)} * 4;
  max_rectangles_ = std::clamp<std::size_t>((max_bytes - 12) / 8, 1, 4096);
  gc_ = xcb_generate_id(connection_);
  const std::uint32_t no_exposures = 0;
  xcb_create_gc(connection_, gc_, window_(), XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

X11ShmPresenter::~X11ShmPresenter() {
  ReleaseStrips();
  xcb_free_gc(connection_, gc_);
  if (tile_gc_ != 0) {
    xcb_free_gc(connection_, tile_gc_);
    xcb_free_pixmap(connection_, tile_);
  }
  xcb_flush(connection_);
}

int X11ShmPresenter::StripPixelsFor(QSize picture) const {
  const int rows = layout_.rows > 0 ? layout_.rows
                                    : (picture.height() + ShmStripLayout::kBandsPerFrame - 1) /
                                          ShmStripLayout::kBandsPerFrame;
  return std::max(picture.width(), 1) * std::max(rows, 1);
}

bool X11ShmPresenter::AllocateStrips(QSize picture) {
  ReleaseStrips();
  const int pixels = StripPixelsFor(picture);
  const std::size_t bytes = static_cast<std::size_t>(pixels) * 4;
  for (int i = 0; i < layout_.strips; ++i) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) break;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      break;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection_);
    const ReplyPtr<xcb_generic_error_t> error(
        xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, id, 1)));
    // Both sides have mapped it (or the server never will): the segment goes when both unmap,
    // so nothing outlives the program, however it ends.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
      shmdt(memory);
      break;
    }
    strips_.push_back(Strip{segment, memory});
  }
  if (strips_.size() != static_cast<std::size_t>(layout_.strips)) {
    ReleaseStrips();
    return false;
  }
  strip_pixels_ = pixels;
  next_ = 0;
  return true;
}

void X11ShmPresenter::ReleaseStrips() {
  Finish();
  for (Strip& strip : strips_) {
    xcb_shm_detach(connection_, strip.segment);
    shmdt(strip.memory);
  }
  strips_.clear();
  strip_pixels_ = 0;
}

void X11ShmPresenter::WaitUntilRead(Strip& strip) {
  if (!strip.pending) return;
  strip.pending = false;
  std::free(xcb_get_input_focus_reply(connection_, strip.read_mark, nullptr));
}

bool X11ShmPresenter::AlreadyRead(Strip& strip) {
  if (!strip.pending) return true;
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  if (xcb_poll_for_reply(connection_, strip.read_mark.sequence, &reply, &error) == 0) return false;
  std::free(reply);
  std::free(error);
  strip.pending = false;
  return true;
}

// The first strip the server has finished with, so that a small area (the hint's blink) keeps
// reusing the same pages; the oldest one when all are in use.
X11ShmPresenter::Strip& X11ShmPresenter::NextStrip() {
  for (std::size_t i = 0; i < strips_.size(); ++i) {
    if (AlreadyRead(strips_[i])) {
      next_ = (i + 1) % strips_.size();
      return strips_[i];
    }
  }
  Strip& strip = strips_[next_];
  next_ = (next_ + 1) % strips_.size();
  WaitUntilRead(strip);
  return strip;
}

void X11ShmPresenter::Finish() {
  for (Strip& strip : strips_) WaitUntilRead(strip);
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void X11ShmPresenter::Present(const QRegion& dirty, const PictureSource& source) {
  Send(dirty, source);
}

// The window is black underneath and we keep no copy: the area is painted again from the state.
void X11ShmPresenter::Restore(const QRegion& exposed, const PictureSource& source) {
  Send(exposed, source);
}

std::uint32_t X11ShmPresenter::CheckerboardGc(std::uint32_t window, Colour even, Colour odd) {
  if (tile_gc_ != 0 && even == tile_even_ && odd == tile_odd_) return tile_gc_;
  // A new pixmap for new colours: a server may use the GC's tile without copying it, so the
  // pixmap set in a GC is never drawn into again.
  const xcb_pixmap_t tile = xcb_generate_id(connection_);
  xcb_create_pixmap(connection_, depth_, tile, window, 2, 2);
  const std::uint32_t pixels[4] = {WindowPixel(even), WindowPixel(odd), WindowPixel(odd),
                                   WindowPixel(even)};
  xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, tile, gc_, 2, 2, 0, 0, 0, depth_,
                sizeof pixels, reinterpret_cast<const std::uint8_t*>(pixels));
  if (tile_gc_ == 0) {
    tile_gc_ = xcb_generate_id(connection_);
    // The tile's origin is the window's, which is the picture's: pixel (x, y) takes the tile's
    // pixel (x mod 2, y mod 2).
    const std::uint32_t values[] = {XCB_FILL_STYLE_TILED, tile, 0, 0, 0};
    xcb_create_gc(connection_, tile_gc_, window,
                  XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_TILE_STIPPLE_ORIGIN_X |
                      XCB_GC_TILE_STIPPLE_ORIGIN_Y | XCB_GC_GRAPHICS_EXPOSURES,
                  values);
  } else {
    xcb_change_gc(connection_, tile_gc_, XCB_GC_TILE, &tile);
    xcb_free_pixmap(connection_, tile_);
  }
  tile_ = tile;
  tile_even_ = even;
  tile_odd_ = odd;
  return tile_gc_;
}

// Rectangles of one colour go out together, as many as a request may carry; the GC's
// foreground changes only between colours. A checkerboard is one rectangle filled with a tile.
class X11ShmPresenter::RectangleFiller final : public FillSink {
 public:
  RectangleFiller(X11ShmPresenter& presenter, xcb_window_t window)
      : presenter_(presenter),
        connection_(presenter.connection_),
        window_(window),
        gc_(presenter.gc_),
        max_(presenter.max_rectangles_) {
    pending_.reserve(max_);
  }
  ~RectangleFiller() override { Flush(); }
  RectangleFiller(const RectangleFiller&) = delete;
  RectangleFiller& operator=(const RectangleFiller&) = delete;

  void Fill(const PixelRect& area, Colour colour) override {
    if (colour != colour_ || !colour_set_ || pending_.size() == max_) {
      Flush();
      if (colour != colour_ || !colour_set_) {
        const std::uint32_t pixel = WindowPixel(colour);
        xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &pixel);
        colour_ = colour;
        colour_set_ = true;
      }
    }
    pending_.push_back({static_cast<std::int16_t>(area.left), static_cast<std::int16_t>(area.top),
                        static_cast<std::uint16_t>(area.right - area.left),
                        static_cast<std::uint16_t>(area.bottom - area.top)});
  }

  void FillCheckerboard(const PixelRect& area, Colour even, Colour odd) override {
    Flush();
    const xcb_gcontext_t tiled = presenter_.CheckerboardGc(window_, even, odd);
    const xcb_rectangle_t rectangle{static_cast<std::int16_t>(area.left),
                                    static_cast<std::int16_t>(area.top),
                                    static_cast<std::uint16_t>(area.right - area.left),
                                    static_cast<std::uint16_t>(area.bottom - area.top)};
    xcb_poly_fill_rectangle(connection_, window_, tiled, 1, &rectangle);
  }

  void Flush() {
    if (pending_.empty()) return;
    xcb_poly_fill_rectangle(connection_, window_, gc_, static_cast<std::uint32_t>(pending_.size()),
                            pending_.data());
    pending_.clear();
  }

 private:
  X11ShmPresenter& presenter_;
  xcb_connection_t* connection_;
  xcb_window_t window_;
  xcb_gcontext_t gc_;
  std::size_t max_;
  std::vector<xcb_rectangle_t> pending_;
  Colour colour_ = 0;
  bool colour_set_ = false;
};

void X11ShmPresenter::Send(const QRegion& dirty, const PictureSource& source) {
  const QRegion area = dirty & QRect(QPoint(0, 0), PictureSize());
  if (area.isEmpty()) return;
  // The text goes as pixels; everything else as rectangles, all in one burst with no round trip,
  // so the server paints the frame at once.
  const QRegion bands = source.Fill ? area & source.Text : area;
  if (source.Fill) SendRectangles(area - bands, source.Fill);
  if (!bands.isEmpty()) SendBands(bands, source.Paint);
  xcb_flush(connection_);
}

void X11ShmPresenter::SendRectangles(const QRegion& area, const FillPicture& fill) {
  RectangleFiller filler(*this, window_());
  for (const QRect& r : area) fill(filler, r);
}

void X11ShmPresenter::SendBands(const QRegion& area, const PaintPicture& paint) {
  const QSize size = PictureSize();
  // A bigger screen needs bigger strips; a smaller one keeps them.
  if (StripPixelsFor(size) > strip_pixels_ && !AllocateStrips(size)) return;
  const xcb_window_t window = window_();
  const QRect bounds = area.boundingRect();
  // As many rows as a strip holds at the area's width: one put per band for a full frame.
  const int rows = std::max(1, strip_pixels_ / bounds.width());
  for (int y = bounds.top(); y <= bounds.bottom(); y += rows) {
    const QRegion band_area = area & QRect(bounds.left(), y, bounds.width(), rows);
    if (band_area.isEmpty()) continue;
    const QRect band_rect = band_area.boundingRect();
    Strip& strip = NextStrip();
    QImage band(static_cast<uchar*>(strip.memory), band_rect.width(), band_rect.height(),
                static_cast<qsizetype>(band_rect.width()) * 4, QImage::Format_RGB32);
    paint(band, band_rect.topLeft());
    for (const QRect& r : band_area) {
      xcb_shm_put_image(
          connection_, window, gc_, static_cast<std::uint16_t>(band_rect.width()),
          static_cast<std::uint16_t>(band_rect.height()),
          static_cast<std::uint16_t>(r.x() - band_rect.x()),
          static_cast<std::uint16_t>(r.y() - band_rect.y()), static_cast<std::uint16_t>(r.width()),
          static_cast<std::uint16_t>(r.height()), static_cast<std::int16_t>(r.x()),
          static_cast<std::int16_t>(r.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, strip.segment, 0);
    }
    strip.read_mark = xcb_get_input_focus(connection_);
    strip.pending = true;
  }
}

std::unique_ptr<PicturePresenter> MakeX11ShmPresenter(QWindow& window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return nullptr;
  QWindow* w = &window;
  return X11ShmPresenter::Create(
      connection, [w] { return static_cast<std::uint32_t>(w->winId()); },
      [w] { return DevicePixels(*w); });
}

#else
struct X11ShmPresenter::Strip {};
std::unique_ptr<X11ShmPresenter> X11ShmPresenter::Create(xcb_connection_t*, WindowId,
                                                         PictureSizeSource, ShmStripLayout) {
  return nullptr;
}
X11ShmPresenter::~X11ShmPresenter() = default;
void X11ShmPresenter::Present(const QRegion&, const PictureSource&) {}
void X11ShmPresenter::Restore(const QRegion&, const PictureSource&) {}
void X11ShmPresenter::Finish() {}
std::unique_ptr<PicturePresenter> MakeX11ShmPresenter(QWindow&) { return nullptr; }
#endif
