#include "wayland_subsurface_presenter.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QBackingStore>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>

#include "buffer_turns.h"
#include "screen_choice.h"
#include "viewporter-client.h"
#include "wayland_native.h"
#include "wayland_outputs.h"

namespace {

// Two buffers take turns while the compositor reads one; a third only for a compositor that holds
// both for long.
constexpr int kMaxBuffers = 3;
constexpr int kBytesPerPixel = 4;
constexpr std::chrono::milliseconds kReleaseWait(50);
// A compositor that shows frames releases the older buffer once it has shown the newer (KWin
// on its next repaint, late on a loaded machine); one that shows nothing may never release it.
constexpr std::chrono::milliseconds kHeldPatience(1000);

class SubsurfacePresenter final : public PicturePresenter {
 public:
  SubsurfacePresenter(QWindow& window, QSize mode, wl_display* display)
      : window_(window), mode_(mode), toolkit_store_(&window), queue_(display), turns_(mode) {}
  ~SubsurfacePresenter() override;
  SubsurfacePresenter(const SubsurfacePresenter&) = delete;
  SubsurfacePresenter& operator=(const SubsurfacePresenter&) = delete;

  // False when the compositor lacks a protocol or the buffers cannot be made.
  bool Connect(wl_surface* parent);

  QSize PictureSize() const override { return mode_; }
  void Present(const QRegion& dirty, const PictureSource& source) override;
  void Restore(const QRegion& exposed, const PictureSource& source) override;
  bool ReadyForFrame() override;
  QImage Frame() override {
    const int shown = turns_.Shown();
    return shown < 0 ? QImage() : Band(buffers_[shown], QRect(QPoint(0, 0), mode_)).copy();
  }

 private:
  struct Buffer {
    wl_buffer* proxy = nullptr;
    uchar* pixels = nullptr;
    bool held = false;  // by the compositor, until it releases it
  };

  static void OnRelease(void* data, wl_buffer* /*buffer*/) {
    static_cast<Buffer*>(data)->held = false;
  }
  static constexpr wl_buffer_listener kBufferListener = {OnRelease};

  int Stride() const { return mode_.width() * kBytesPerPixel; }
  std::size_t FrameBytes() const {
    return static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(mode_.height());
  }
  int FindFree() const;
  int AddBuffer();
  int FreeBuffer();
  QImage Band(const Buffer& buffer, const QRect& rect) const;
  bool FollowWindowSize();
  void CoverToolkitSurface();

  QWindow& window_;
  const QSize mode_;
  // Qt maps the window only once it has attached a buffer of its own: one black pixel under ours.
  QBackingStore toolkit_store_;
  QSize toolkit_covered_;
  QSize destination_;

  OwnWaylandQueue queue_;  // first made, last gone: every proxy below is on it
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_viewport* toolkit_viewport_ = nullptr;  // stretches Qt's one pixel over the window

  int pool_fd_ = -1;
  uchar* pool_memory_ = nullptr;
  std::size_t pool_bytes_ = 0;
  wl_shm_pool* pool_ = nullptr;
  std::array<Buffer, kMaxBuffers> buffers_;
  BufferTurns turns_;
  std::optional<std::chrono::steady_clock::time_point> all_held_since_;
};

bool SubsurfacePresenter::Connect(wl_surface* parent) {
  // Version 4 of the compositor is the first whose damage is in buffer pixels.
  const bool answered =
      queue_.Bind({{&wl_compositor_interface, 4, reinterpret_cast<void**>(&compositor_)},
                   {&wl_subcompositor_interface, 1, reinterpret_cast<void**>(&subcompositor_)},
                   {&wp_viewporter_interface, 1, reinterpret_cast<void**>(&viewporter_)},
                   {&wl_shm_interface, 1, reinterpret_cast<void**>(&shm_)}});
  if (!answered || !compositor_ || !subcompositor_ || !viewporter_ || !shm_) return false;

  pool_bytes_ = FrameBytes() * kMaxBuffers;
  if (pool_bytes_ == 0 || pool_bytes_ > static_cast<std::size_t>(INT32_MAX)) return false;
  pool_fd_ = memfd_create("vistrel-picture", MFD_CLOEXEC);
  if (pool_fd_ < 0 || ftruncate(pool_fd_, static_cast<off_t>(pool_bytes_)) != 0) return false;
  // Pages are touched only as buffers are painted: the spare buffer costs nothing unused.
  void* memory = mmap(nullptr, pool_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, pool_fd_, 0);
  if (memory == MAP_FAILED) return false;
  pool_memory_ = static_cast<uchar*>(memory);
  pool_ = wl_shm_create_pool(shm_, pool_fd_, static_cast<int32_t>(pool_bytes_));

  surface_ = wl_compositor_create_surface(compositor_);
  subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, surface_, parent);
  // Key presses commit nothing on the window's surface: ours must show on its own commits.
  wl_subsurface_set_desync(subsurface_);
  // Pointer input goes through to the window.
  wl_region* nowhere = wl_compositor_create_region(compositor_);
  wl_surface_set_input_region(surface_, nowhere);
  wl_region_destroy(nowhere);
  viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
  toolkit_viewport_ = wp_viewporter_get_viewport(viewporter_, parent);
  queue_.Flush();
  return true;
}

SubsurfacePresenter::~SubsurfacePresenter() {
  if (viewport_) wp_viewport_destroy(viewport_);
  // The window's surface takes its size from Qt's buffers again with their next commit.
  if (toolkit_viewport_) wp_viewport_destroy(toolkit_viewport_);
  if (subsurface_) wl_subsurface_destroy(subsurface_);
  if (surface_) wl_surface_destroy(surface_);
  for (int i = 0; i < turns_.Count(); ++i) wl_buffer_destroy(buffers_[i].proxy);
  if (pool_) wl_shm_pool_destroy(pool_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (subcompositor_) wl_subcompositor_destroy(subcompositor_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (pool_memory_) munmap(pool_memory_, pool_bytes_);
  if (pool_fd_ >= 0) close(pool_fd_);
}

int SubsurfacePresenter::FindFree() const {
  for (int i = 0; i < turns_.Count(); ++i) {
    if (!buffers_[i].held) return i;
  }
  return -1;
}

int SubsurfacePresenter::AddBuffer() {
  const int index = turns_.Add();
  Buffer& buffer = buffers_[index];
  const std::size_t offset = FrameBytes() * static_cast<std::size_t>(index);
  buffer.pixels = pool_memory_ + offset;
  buffer.proxy = wl_shm_pool_create_buffer(pool_, static_cast<int32_t>(offset), mode_.width(),
                                           mode_.height(), Stride(), WL_SHM_FORMAT_XRGB8888);
  wl_buffer_add_listener(buffer.proxy, &kBufferListener, &buffer);
  return index;
}

bool SubsurfacePresenter::ReadyForFrame() {
  // A failed connection is Present's to find.
  if (!queue_.DispatchFor(0)) return true;
  if (turns_.Count() < 2 || FindFree() >= 0) {
    all_held_since_.reset();
    return true;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!all_held_since_) all_held_since_ = now;
  return turns_.Count() < kMaxBuffers && now - *all_held_since_ >= kHeldPatience;
}

// A buffer the compositor does not read: the one it released, else a new one while fewer than
// two exist, else the one it releases once it has taken the last frame. -1 when the connection
// failed.
int SubsurfacePresenter::FreeBuffer() {
  if (!queue_.DispatchPending()) return -1;
  if (const int free = FindFree(); free >= 0) return free;
  if (turns_.Count() < 2) return AddBuffer();
  if (!queue_.Roundtrip()) return -1;
  if (const int free = FindFree(); free >= 0) return free;
  // A compositor that copies the frame on its next repaint (KWin) releases the older buffer
  // within a frame or two: waited for, it saves a third frame of memory. One that shows nothing
  // may never release it, so the wait is short.
  const auto deadline = std::chrono::steady_clock::now() + kReleaseWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!queue_.DispatchFor(static_cast<int>(left.count()) + 1)) return -1;
    if (const int free = FindFree(); free >= 0) return free;
  }
  if (turns_.Count() < kMaxBuffers) return AddBuffer();
  while (queue_.Dispatch()) {
    if (const int free = FindFree(); free >= 0) return free;
  }
  return -1;
}

QImage SubsurfacePresenter::Band(const Buffer& buffer, const QRect& rect) const {
  uchar* first = buffer.pixels + static_cast<std::ptrdiff_t>(rect.y()) * Stride() +
                 static_cast<std::ptrdiff_t>(rect.x()) * kBytesPerPixel;
  return QImage(first, rect.width(), rect.height(), Stride(), QImage::Format_RGB32);
}

void SubsurfacePresenter::Present(const QRegion& dirty, const PictureSource& source) {
  const QRegion changed = dirty & QRect(QPoint(0, 0), mode_);
  const bool resized = FollowWindowSize();
  if (changed.isEmpty()) {
    if (resized) wl_surface_commit(surface_);
    CoverToolkitSurface();
    queue_.Flush();
    return;
  }
  const int shown = turns_.Shown();
  const int target = FreeBuffer();
  if (target < 0) return;  // the connection is gone; Qt reports that itself
  Buffer& buffer = buffers_[target];

  // Brought up to the picture on screen, then painted where it changed.
  const BufferTurns::Work work = turns_.Take(target, changed);
  for (const QRect& rect : work.copy) {
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(rect.y()) * Stride() +
                                 static_cast<std::ptrdiff_t>(rect.x()) * kBytesPerPixel;
    const std::size_t bytes = static_cast<std::size_t>(rect.width()) * kBytesPerPixel;
    for (int row = 0; row < rect.height(); ++row) {
      const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(row) * Stride();
      std::memcpy(buffer.pixels + at, buffers_[shown].pixels + at, bytes);
    }
  }
  for (const QRect& rect : work.paint) {
    QImage band = Band(buffer, rect);
    source.Paint(band, rect.topLeft());
  }

  wl_surface_attach(surface_, buffer.proxy, 0, 0);
  for (const QRect& rect : work.copy + work.paint) {
    wl_surface_damage_buffer(surface_, rect.x(), rect.y(), rect.width(), rect.height());
  }
  wl_surface_commit(surface_);
  buffer.held = true;
  // After our first frame, so that the window maps with our picture over Qt's black.
  CoverToolkitSurface();
  queue_.Flush();
}

void SubsurfacePresenter::Restore(const QRegion& /*exposed*/, const PictureSource& /*source*/) {
  // The compositor keeps our last buffer: nothing of ours needs painting again.
  if (FollowWindowSize()) wl_surface_commit(surface_);
  CoverToolkitSurface();
  queue_.Flush();
}

// The compositor scales our buffer onto the window's logical size, which is the output's.
bool SubsurfacePresenter::FollowWindowSize() {
  const QSize logical = window_.size();
  if (logical == destination_ || logical.isEmpty()) return false;
  destination_ = logical;
  wp_viewport_set_destination(viewport_, logical.width(), logical.height());
  wl_region* whole = wl_compositor_create_region(compositor_);
  wl_region_add(whole, 0, 0, logical.width(), logical.height());
  wl_surface_set_opaque_region(surface_, whole);
  wl_region_destroy(whole);
  return true;
}

// Qt's own buffer once per window size; its commit also applies our sub-surface's creation and
// place, which wait for a commit of the window's surface. Ours covers it whole, so it is one
// pixel that the compositor stretches over the window: a buffer at Qt's scale would be cleared,
// every page of it resident, for nothing.
void SubsurfacePresenter::CoverToolkitSurface() {
  const QSize size = window_.size();
  if (size == toolkit_covered_ || size.isEmpty() || !window_.isExposed()) return;
  wp_viewport_set_destination(toolkit_viewport_, size.width(), size.height());
  const QRect pixel(0, 0, 1, 1);
  toolkit_store_.resize(pixel.size());
  toolkit_store_.beginPaint(pixel);
  {
    QPainter painter(toolkit_store_.paintDevice());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(pixel, Qt::black);
  }
  toolkit_store_.endPaint();
  toolkit_store_.flush(pixel);
  toolkit_covered_ = size;
}

}  // namespace

std::unique_ptr<PicturePresenter> MakeWaylandSubsurfacePresenter(QWindow& window, QSize mode) {
  if (mode.isEmpty()) return nullptr;
  const std::optional<WaylandWindowObjects> objects = WaylandObjectsOf(window);
  if (!objects) return nullptr;
  auto presenter = std::make_unique<SubsurfacePresenter>(window, mode, objects->display);
  if (!presenter->Connect(objects->surface)) return nullptr;
  return presenter;
}

std::unique_ptr<PicturePresenter> MakeOutputModePresenter(QWindow& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return nullptr;
  const std::optional<QSize> mode = WaylandOutputPixels(*screen);
  if (!mode) return nullptr;
  const PicturePlan plan = PlanPicture(mode, screen->geometry().size(),
                                       qRound(screen->devicePixelRatio()), true);
  if (plan.own_buffer.isEmpty()) return nullptr;
  return MakeWaylandSubsurfacePresenter(window, *mode);
}
