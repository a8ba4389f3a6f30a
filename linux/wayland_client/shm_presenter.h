#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "buffer_ledger.h"
#include "pixel_buffer.h"
#include "surface_plan.h"

class Session;
struct wp_viewport;

// The window's picture in shared-memory buffers of the picture's size, at most two: one the
// compositor reads while the other is painted, each reused once the compositor releases it and
// painted only where it is behind. One frame at a time: the next is committed when the
// compositor has taken the last (its frame callback), with every change made meanwhile.
class ShmPresenter {
 public:
  static constexpr std::size_t kMaxBuffers = 2;

  // viewport: the surface's, or null where the compositor has none. on_failure: the buffers
  // cannot be had, in one line.
  ShmPresenter(wl_shm* shm, wl_surface* surface, wp_viewport* viewport,
               std::function<void(const std::string&)> on_failure);
  ~ShmPresenter();
  ShmPresenter(const ShmPresenter&) = delete;
  ShmPresenter& operator=(const ShmPresenter&) = delete;

  // The buffer's size and how it lies on the surface, from the next frame on, which shows the
  // whole picture.
  void SetPlan(const SurfacePlan& plan);
  // These areas of the session's picture are new: shown with the next frame. The session must
  // outlive the presenter.
  void Present(const std::vector<PixelRect>& areas, const Session& session);
  // One black pixel on the surface, so that the compositor maps it and says which output it is
  // on, before the picture's size can be known.
  bool ShowPlaceholder();
  // Frames committed so far.
  std::size_t Frames() const { return frames_; }

 private:
  struct Buffer {
    ShmPresenter* owner = nullptr;
    BufferLedger::Id id = 0;
    wl_buffer* proxy = nullptr;
    std::uint8_t* pixels = nullptr;
    std::size_t bytes = 0;
    std::ptrdiff_t stride = 0;
  };
  static const wl_buffer_listener kBufferListener;
  static const wl_callback_listener kFrameListener;

  bool Make(BufferLedger::Id id);
  void Destroy(BufferLedger::Id id);
  void OnRelease(BufferLedger::Id id);
  void OnFrameDone();
  // Commits the pending changes if no frame is in flight and a buffer is free.
  void TryFrame();

  wl_shm* shm_;
  wl_surface* surface_;
  wp_viewport* viewport_;
  std::function<void(const std::string&)> on_failure_;
  BufferLedger ledger_{kMaxBuffers};
  std::map<BufferLedger::Id, Buffer> buffers_;
  SurfacePlan plan_;
  bool plan_applied_ = true;
  const Session* session_ = nullptr;
  std::vector<PixelRect> pending_;
  wl_callback* frame_ = nullptr;
  wl_buffer* placeholder_ = nullptr;
  std::size_t frames_ = 0;
  bool failed_ = false;
};
