/*
 * Paints the session's picture into shared memory and commits it to the surface. SetPlan and
 * Present record what is wanted; TryFrame does the work, called by Present and again when the
 * compositor releases a buffer or answers the frame callback. The ledger decides which buffer is
 * painted and where, while buffers_ holds the matching memory and proxies under the same ids.
 * Changes wait in pending_ until a commit carries them.
 */
#include "shm_presenter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "session.h"
#include "viewporter-client.h"

namespace {
constexpr int kBytesPerPixel = 4;
}  // namespace

const wl_buffer_listener ShmPresenter::kBufferListener = {[](void* data, wl_buffer* /*buffer*/) {
  const auto* buffer = static_cast<const Buffer*>(data);
  buffer->owner->OnRelease(buffer->id);
}};

const wl_callback_listener ShmPresenter::kFrameListener = {
    [](void* data, wl_callback* /*callback*/, uint32_t /*time*/) {
      static_cast<ShmPresenter*>(data)->OnFrameDone();
    }};

ShmPresenter::ShmPresenter(wl_shm* shm, wl_surface* surface, wp_viewport* viewport,
                           std::function<void(const std::string&)> on_failure)
    : shm_(shm), surface_(surface), viewport_(viewport), on_failure_(std::move(on_failure)) {}

ShmPresenter::~ShmPresenter() {
  if (frame_ != nullptr) wl_callback_destroy(frame_);
  if (placeholder_ != nullptr) wl_buffer_destroy(placeholder_);
  while (!buffers_.empty()) Destroy(buffers_.begin()->first);
}

// The ledger hands back just the free buffers here; held ones are destroyed in OnRelease. Nothing
// is committed until an area is pending, and that frame then carries the new plan.
void ShmPresenter::SetPlan(const SurfacePlan& plan) {
  if (plan.buffer == plan_.buffer && plan.destination == plan_.destination &&
      plan.buffer_scale == plan_.buffer_scale) {
    return;
  }
  plan_ = plan;
  plan_applied_ = false;
  for (const BufferLedger::Id id : ledger_.Resize(plan.buffer)) Destroy(id);
}

void ShmPresenter::Present(const std::vector<PixelRect>& areas, const Session& session) {
  session_ = &session;
  for (const PixelRect& area : areas) {
    if (std::find(pending_.begin(), pending_.end(), area) == pending_.end()) {
      pending_.push_back(area);
    }
  }
  TryFrame();
}

bool ShmPresenter::ShowPlaceholder() {
  if (placeholder_ != nullptr) return true;
  const int fd = memfd_create("vistrel-placeholder", MFD_CLOEXEC);
  if (fd < 0) return false;
  // A new file reads as zeros: black.
  if (ftruncate(fd, kBytesPerPixel) != 0) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, kBytesPerPixel);
  placeholder_ = wl_shm_pool_create_buffer(pool, 0, 1, 1, kBytesPerPixel, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's storage alive, so pool and descriptor can go at once.
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_surface_attach(surface_, placeholder_, 0, 0);
  wl_surface_damage_buffer(surface_, 0, 0, 1, 1);
  wl_surface_commit(surface_);
  return true;
}

bool ShmPresenter::Make(BufferLedger::Id id) {
  const PixelSize size = plan_.buffer;
  Buffer buffer;
  buffer.owner = this;
  buffer.id = id;
  buffer.stride = static_cast<std::ptrdiff_t>(size.width) * kBytesPerPixel;
  buffer.bytes = static_cast<std::size_t>(buffer.stride) * static_cast<std::size_t>(size.height);
  // Pool size and stride travel as signed 32-bit integers. 1920x1080 gives a stride of 7680 and
  // 8294400 bytes, well within that.
  if (buffer.bytes == 0 || buffer.bytes > static_cast<std::size_t>(INT32_MAX)) return false;
  // A file of its own per buffer, so that a buffer of an old size goes with all its memory.
  const int fd = memfd_create("vistrel-picture", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(buffer.bytes)) != 0) {
    close(fd);
    return false;
  }
  void* memory = mmap(nullptr, buffer.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  buffer.pixels = static_cast<std::uint8_t*>(memory);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(buffer.bytes));
  // XRGB8888 is B, G, R, X in memory, as the session renders.
  buffer.proxy =
      wl_shm_pool_create_buffer(pool, 0, size.width, size.height,
                                static_cast<int32_t>(buffer.stride), WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  // The listener gets the address of the map's copy, not of the local one; a std::map leaves its
  // elements in place as others come and go, so the pointer holds until Destroy.
  auto& stored = buffers_[id] = buffer;
  wl_buffer_add_listener(stored.proxy, &kBufferListener, &stored);
  return true;
}

void ShmPresenter::Destroy(BufferLedger::Id id) {
  const auto it = buffers_.find(id);
  if (it == buffers_.end()) return;
  wl_buffer_destroy(it->second.proxy);
  munmap(it->second.pixels, it->second.bytes);
  buffers_.erase(it);
}

void ShmPresenter::OnRelease(BufferLedger::Id id) {
  if (ledger_.Released(id)) Destroy(id);
  TryFrame();
}

void ShmPresenter::OnFrameDone() {
  wl_callback_destroy(frame_);
  frame_ = nullptr;
  TryFrame();
}

void ShmPresenter::TryFrame() {
  // These checks come before Take, which marks a buffer as held until a release. Returning here
  // keeps the pending areas for the next try.
  if (failed_ || frame_ != nullptr || session_ == nullptr || pending_.empty()) return;
  if (plan_.buffer.width <= 0 || plan_.buffer.height <= 0) return;
  // A new size of picture is shown whole at once.
  if (!plan_applied_) pending_ = {PixelRect{0, 0, plan_.buffer.width, plan_.buffer.height}};
  const std::optional<BufferLedger::Turn> turn = ledger_.Take(pending_);
  if (!turn) return;  // both are the compositor's: the next release brings the frame
  if (turn->fresh && !Make(turn->id)) {
    failed_ = true;
    on_failure_("no memory for the picture's buffers");
    return;
  }
  const Buffer& buffer = buffers_.at(turn->id);
  for (const PixelRect& r : turn->paint) {
    // The band starts at the area's first pixel but keeps the whole buffer's stride: left 10, top
    // 2 at a stride of 7680 begins 2 * 7680 + 10 * 4 = 15400 bytes in.
    PixelBuffer band{buffer.pixels + static_cast<std::ptrdiff_t>(r.top) * buffer.stride +
                         static_cast<std::ptrdiff_t>(r.left) * kBytesPerPixel,
                     buffer.stride, r.right - r.left, r.bottom - r.top, ChannelOrder::kBgra};
    session_->Render(band, {r.left, r.top});
  }

  // Viewport destination and buffer scale are pending surface state that takes effect with the
  // commit below, so the new mapping and the first buffer painted for it appear together. For a
  // plan without a destination, -1 by -1 unsets the viewport's.
  if (!plan_applied_) {
    if (viewport_ != nullptr) {
      if (plan_.destination.width > 0 && plan_.destination.height > 0) {
        wp_viewport_set_destination(viewport_, plan_.destination.width, plan_.destination.height);
      } else {
        wp_viewport_set_destination(viewport_, -1, -1);
      }
    }
    wl_surface_set_buffer_scale(surface_, plan_.buffer_scale);
    plan_applied_ = true;
  }
  wl_surface_attach(surface_, buffer.proxy, 0, 0);
  // Only what changed on screen: what the buffer caught up on, the other already shows.
  for (const PixelRect& r : pending_) {
    wl_surface_damage_buffer(surface_, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  // The callback must be requested before the commit it belongs to; until it fires, frame_ holds
  // back further frames.
  frame_ = wl_surface_frame(surface_);
  wl_callback_add_listener(frame_, &kFrameListener, this);
  wl_surface_commit(surface_);
  pending_.clear();
  ++frames_;
}
