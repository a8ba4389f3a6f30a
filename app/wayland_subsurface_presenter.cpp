#include "wayland_subsurface_presenter.h"

#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "viewporter-client.h"

namespace {

// Two buffers take turns while the compositor reads one; a third only for a compositor that holds
// a buffer after the next one has arrived.
constexpr int kMaxBuffers = 3;
constexpr int kBytesPerPixel = 4;

struct Globals {
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wp_viewporter* viewporter = nullptr;
  wl_shm* shm = nullptr;
};

template <typename Proxy>
Proxy* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version) {
  return static_cast<Proxy*>(wl_registry_bind(registry, name, &interface, version));
}

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string_view announced(interface);
  // Version 4 of the compositor is the first whose damage is in buffer pixels.
  if (announced == wl_compositor_interface.name && version >= 4 && !globals.compositor) {
    globals.compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, 4);
  } else if (announced == wl_subcompositor_interface.name && !globals.subcompositor) {
    globals.subcompositor = Bind<wl_subcompositor>(registry, name, wl_subcompositor_interface, 1);
  } else if (announced == wp_viewporter_interface.name && !globals.viewporter) {
    globals.viewporter = Bind<wp_viewporter>(registry, name, wp_viewporter_interface, 1);
  } else if (announced == wl_shm_interface.name && !globals.shm) {
    globals.shm = Bind<wl_shm>(registry, name, wl_shm_interface, 1);
  }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

class SubsurfacePresenter final : public PicturePresenter {
 public:
  SubsurfacePresenter(QWindow& window, QSize mode)
      : window_(window), mode_(mode), toolkit_store_(&window) {}
  ~SubsurfacePresenter() override;
  SubsurfacePresenter(const SubsurfacePresenter&) = delete;
  SubsurfacePresenter& operator=(const SubsurfacePresenter&) = delete;

  // False when the compositor lacks a protocol or the buffers cannot be made.
  bool Connect(wl_display* display, wl_surface* parent);

  QSize PictureSize() const override { return mode_; }
  void Present(const QRegion& dirty, const PaintPicture& paint) override;
  void Restore(const QRegion& exposed, const PaintPicture& paint) override;

 private:
  struct Buffer {
    wl_buffer* proxy = nullptr;
    uchar* pixels = nullptr;
    bool held = false;  // by the compositor, until it releases it
    QRegion stale;      // where it is older than the picture last shown
  };

  static void OnRelease(void* data, wl_buffer* /*buffer*/) {
    static_cast<Buffer*>(data)->held = false;
  }
  static constexpr wl_buffer_listener kBufferListener = {OnRelease};

  int Stride() const { return mode_.width() * kBytesPerPixel; }
  std::size_t FrameBytes() const {
    return static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(mode_.height());
  }
  Buffer* FindFree();
  Buffer* AddBuffer();
  Buffer* FreeBuffer();
  QImage Band(const Buffer& buffer, const QRect& rect) const;
  bool FollowWindowSize();
  void CoverToolkitSurface();

  QWindow& window_;
  const QSize mode_;
  // Qt maps the window only once it has attached a buffer of its own: a black one, under ours.
  QBackingStore toolkit_store_;
  QSize toolkit_covered_;
  QSize destination_;

  wl_display* display_ = nullptr;
  wl_event_queue* queue_ = nullptr;
  wl_display* display_wrapper_ = nullptr;
  wl_registry* registry_ = nullptr;
  Globals globals_;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  wp_viewport* viewport_ = nullptr;

  int pool_fd_ = -1;
  uchar* pool_memory_ = nullptr;
  std::size_t pool_bytes_ = 0;
  wl_shm_pool* pool_ = nullptr;
  std::array<Buffer, kMaxBuffers> buffers_;
  int buffer_count_ = 0;
  const Buffer* shown_ = nullptr;
};

bool SubsurfacePresenter::Connect(wl_display* display, wl_surface* parent) {
  display_ = display;
  // Our own queue: Qt dispatches its queue on its own, and our listeners run only when we
  // dispatch ours, on this thread.
  queue_ = wl_display_create_queue(display_);
  display_wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  if (queue_ == nullptr || display_wrapper_ == nullptr) return false;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display_wrapper_), queue_);
  registry_ = wl_display_get_registry(display_wrapper_);
  wl_registry_add_listener(registry_, &kRegistryListener, &globals_);
  if (wl_display_roundtrip_queue(display_, queue_) < 0) return false;
  if (!globals_.compositor || !globals_.subcompositor || !globals_.viewporter || !globals_.shm) {
    return false;
  }

  pool_bytes_ = FrameBytes() * kMaxBuffers;
  if (pool_bytes_ == 0 || pool_bytes_ > static_cast<std::size_t>(INT32_MAX)) return false;
  pool_fd_ = memfd_create("vistrel-picture", MFD_CLOEXEC);
  if (pool_fd_ < 0 || ftruncate(pool_fd_, static_cast<off_t>(pool_bytes_)) != 0) return false;
  // Pages are touched only as buffers are painted: the spare buffer costs nothing unused.
  void* memory = mmap(nullptr, pool_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, pool_fd_, 0);
  if (memory == MAP_FAILED) return false;
  pool_memory_ = static_cast<uchar*>(memory);
  pool_ = wl_shm_create_pool(globals_.shm, pool_fd_, static_cast<int32_t>(pool_bytes_));

  surface_ = wl_compositor_create_surface(globals_.compositor);
  subsurface_ = wl_subcompositor_get_subsurface(globals_.subcompositor, surface_, parent);
  // Key presses commit nothing on the window's surface: ours must show on its own commits.
  wl_subsurface_set_desync(subsurface_);
  // Pointer input goes through to the window.
  wl_region* nowhere = wl_compositor_create_region(globals_.compositor);
  wl_surface_set_input_region(surface_, nowhere);
  wl_region_destroy(nowhere);
  viewport_ = wp_viewporter_get_viewport(globals_.viewporter, surface_);
  return wl_display_flush(display_) >= 0 || errno == EAGAIN;
}

SubsurfacePresenter::~SubsurfacePresenter() {
  if (viewport_) wp_viewport_destroy(viewport_);
  if (subsurface_) wl_subsurface_destroy(subsurface_);
  if (surface_) wl_surface_destroy(surface_);
  for (int i = 0; i < buffer_count_; ++i) wl_buffer_destroy(buffers_[i].proxy);
  if (pool_) wl_shm_pool_destroy(pool_);
  if (globals_.viewporter) wp_viewporter_destroy(globals_.viewporter);
  if (globals_.subcompositor) wl_subcompositor_destroy(globals_.subcompositor);
  if (globals_.shm) wl_shm_destroy(globals_.shm);
  if (globals_.compositor) wl_compositor_destroy(globals_.compositor);
  if (registry_) wl_registry_destroy(registry_);
  if (display_wrapper_) wl_proxy_wrapper_destroy(display_wrapper_);
  if (queue_) wl_event_queue_destroy(queue_);
  if (display_) wl_display_flush(display_);
  if (pool_memory_) munmap(pool_memory_, pool_bytes_);
  if (pool_fd_ >= 0) close(pool_fd_);
}

SubsurfacePresenter::Buffer* SubsurfacePresenter::FindFree() {
  for (int i = 0; i < buffer_count_; ++i) {
    if (!buffers_[i].held) return &buffers_[i];
  }
  return nullptr;
}

SubsurfacePresenter::Buffer* SubsurfacePresenter::AddBuffer() {
  Buffer& buffer = buffers_[buffer_count_];
  const std::size_t offset = FrameBytes() * static_cast<std::size_t>(buffer_count_);
  buffer.pixels = pool_memory_ + offset;
  buffer.proxy = wl_shm_pool_create_buffer(pool_, static_cast<int32_t>(offset), mode_.width(),
                                           mode_.height(), Stride(), WL_SHM_FORMAT_XRGB8888);
  wl_buffer_add_listener(buffer.proxy, &kBufferListener, &buffer);
  buffer.stale = QRect(QPoint(0, 0), mode_);
  ++buffer_count_;
  return &buffer;
}

// A buffer the compositor does not read: the one it released, else a new one while fewer than
// two exist, else the one it releases once it has taken the last frame.
SubsurfacePresenter::Buffer* SubsurfacePresenter::FreeBuffer() {
  wl_display_dispatch_queue_pending(display_, queue_);
  if (Buffer* free = FindFree()) return free;
  if (buffer_count_ < 2) return AddBuffer();
  if (wl_display_roundtrip_queue(display_, queue_) < 0) return nullptr;
  if (Buffer* free = FindFree()) return free;
  if (buffer_count_ < kMaxBuffers) return AddBuffer();
  while (wl_display_dispatch_queue(display_, queue_) >= 0) {
    if (Buffer* free = FindFree()) return free;
  }
  return nullptr;
}

QImage SubsurfacePresenter::Band(const Buffer& buffer, const QRect& rect) const {
  uchar* first = buffer.pixels + static_cast<std::ptrdiff_t>(rect.y()) * Stride() +
                 static_cast<std::ptrdiff_t>(rect.x()) * kBytesPerPixel;
  return QImage(first, rect.width(), rect.height(), Stride(), QImage::Format_RGB32);
}

void SubsurfacePresenter::Present(const QRegion& dirty, const PaintPicture& paint) {
  const QRegion changed = dirty & QRect(QPoint(0, 0), mode_);
  const bool resized = FollowWindowSize();
  if (changed.isEmpty()) {
    if (resized) wl_surface_commit(surface_);
    CoverToolkitSurface();
    wl_display_flush(display_);
    return;
  }
  Buffer* target = FreeBuffer();
  if (target == nullptr) return;  // the connection is gone; Qt reports that itself

  // Bring the buffer up to the picture last shown, then paint what changed: copied from the
  // buffer on screen where it has the picture, painted afresh where no buffer has it yet.
  QRegion painted = changed;
  QRegion copied;
  if (shown_ == nullptr) {
    painted += target->stale;
  } else {
    copied = target->stale - changed;
  }
  for (const QRect& rect : copied) {
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(rect.y()) * Stride() +
                                 static_cast<std::ptrdiff_t>(rect.x()) * kBytesPerPixel;
    const std::size_t bytes = static_cast<std::size_t>(rect.width()) * kBytesPerPixel;
    for (int row = 0; row < rect.height(); ++row) {
      const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(row) * Stride();
      std::memcpy(target->pixels + at, shown_->pixels + at, bytes);
    }
  }
  for (const QRect& rect : painted) {
    QImage band = Band(*target, rect);
    paint(band, rect.topLeft());
  }
  for (int i = 0; i < buffer_count_; ++i) {
    if (&buffers_[i] != target) buffers_[i].stale += changed;
  }
  target->stale = QRegion();

  wl_surface_attach(surface_, target->proxy, 0, 0);
  for (const QRect& rect : painted + copied) {
    wl_surface_damage_buffer(surface_, rect.x(), rect.y(), rect.width(), rect.height());
  }
  wl_surface_commit(surface_);
  target->held = true;
  shown_ = target;
  // After our first frame, so that the window maps with our picture over Qt's black.
  CoverToolkitSurface();
  wl_display_flush(display_);
}

void SubsurfacePresenter::Restore(const QRegion& /*exposed*/, const PaintPicture& /*paint*/) {
  // The compositor keeps our last buffer: nothing of ours needs painting again.
  if (FollowWindowSize()) wl_surface_commit(surface_);
  CoverToolkitSurface();
  wl_display_flush(display_);
}

// The compositor scales our buffer onto the window's logical size, which is the output's.
bool SubsurfacePresenter::FollowWindowSize() {
  const QSize logical = window_.size();
  if (logical == destination_ || logical.isEmpty()) return false;
  destination_ = logical;
  wp_viewport_set_destination(viewport_, logical.width(), logical.height());
  wl_region* whole = wl_compositor_create_region(globals_.compositor);
  wl_region_add(whole, 0, 0, logical.width(), logical.height());
  wl_surface_set_opaque_region(surface_, whole);
  wl_region_destroy(whole);
  return true;
}

// Qt's own buffer, black, once per window size; its commit also applies our sub-surface's
// creation and place, which wait for a commit of the window's surface.
void SubsurfacePresenter::CoverToolkitSurface() {
  const QSize size = window_.size();
  if (size == toolkit_covered_ || size.isEmpty() || !window_.isExposed()) return;
  toolkit_store_.resize(size);
  const QRect whole(QPoint(0, 0), size);
  toolkit_store_.beginPaint(whole);
  {
    QPainter painter(toolkit_store_.paintDevice());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(whole, Qt::black);
  }
  toolkit_store_.endPaint();
  toolkit_store_.flush(whole);
  toolkit_covered_ = size;
}

}  // namespace

std::unique_ptr<PicturePresenter> MakeWaylandSubsurfacePresenter(QWindow& window, QSize mode) {
  if (mode.isEmpty() || window.handle() == nullptr ||
      !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    return nullptr;
  }
  // Qt's private API holds no promise from one version to the next.
  if (std::strcmp(qVersion(), QT_VERSION_STR) != 0) return nullptr;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (native == nullptr) return nullptr;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  auto* parent = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
  if (display == nullptr || parent == nullptr) return nullptr;
  auto presenter = std::make_unique<SubsurfacePresenter>(window, mode);
  if (!presenter->Connect(display, parent)) return nullptr;
  return presenter;
}
