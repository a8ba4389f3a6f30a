/*
 * Keeps the books on which buffers exist, which are held and which areas each one lacks; it
 * touches no pixels itself. Take picks a free buffer of the current size, or adds one below the
 * limit, and charges the new changes to the others as stale areas. Released frees a buffer or
 * drops it, and Resize drops the free ones of another size. What these two drop is the caller's to
 * destroy.
 */
#include "buffer_ledger.h"

#include <algorithm>

namespace {
// Past this many rectangles a buffer's stale areas are kept as their bounds: a long burst of
// small changes costs one larger paint, not an ever longer list.
constexpr std::size_t kMaxStaleAreas = 16;

PixelRect Bounds(const std::vector<PixelRect>& areas) {
  PixelRect bounds = areas.front();
  for (const PixelRect& r : areas) {
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
  }
  return bounds;
}

std::optional<PixelRect> Clipped(const PixelRect& r, PixelSize size) {
  const PixelRect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, size.width),
                    std::min(r.bottom, size.height)};
  if (c.left >= c.right || c.top >= c.bottom) return std::nullopt;
  return c;
}
}  // namespace

// An area inside a single listed one adds nothing; partial overlaps stay as they are. The 17th
// rectangle folds the list into one: with {0,0,10,10} and {90,90,100,100} in it, the result covers
// at least 0,0 to 100,100.
void BufferLedger::AddArea(std::vector<PixelRect>& areas, const PixelRect& area) {
  const bool covered = std::any_of(areas.begin(), areas.end(), [&](const PixelRect& r) {
    return r.left <= area.left && r.top <= area.top && r.right >= area.right &&
           r.bottom >= area.bottom;
  });
  if (covered) return;
  areas.push_back(area);
  if (areas.size() > kMaxStaleAreas) areas = {Bounds(areas)};
}

std::vector<BufferLedger::Id> BufferLedger::Resize(PixelSize size) {
  std::vector<Id> dropped;
  size_ = size;
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (!it->held && it->size != size) {
      dropped.push_back(it->id);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
  return dropped;
}

std::optional<BufferLedger::Turn> BufferLedger::Take(const std::vector<PixelRect>& changed) {
  auto free = std::find_if(buffers_.begin(), buffers_.end(),
                           [&](const Buffer& b) { return !b.held && b.size == size_; });
  if (free == buffers_.end()) {
    if (buffers_.size() >= max_buffers_ || size_.width <= 0 || size_.height <= 0) {
      return std::nullopt;
    }
    // A new buffer starts with the whole picture stale, so the changes merged below are already
    // covered and its first paint is complete.
    buffers_.push_back(
        Buffer{next_id_++, size_, false, true, {PixelRect{0, 0, size_.width, size_.height}}});
    free = buffers_.end() - 1;
  }
  Turn turn;
  turn.id = free->id;
  turn.fresh = free->fresh;
  free->fresh = false;
  std::vector<PixelRect> changes;
  for (const PixelRect& r : changed) {
    if (const auto c = Clipped(r, size_)) AddArea(changes, *c);
  }
  turn.paint = std::move(free->stale);
  free->stale.clear();
  for (const PixelRect& r : changes) AddArea(turn.paint, r);
  // Held buffers fall behind too, so they are charged as well and catch up when next taken.
  for (Buffer& b : buffers_) {
    if (b.id == free->id) continue;
    for (const PixelRect& r : changes) AddArea(b.stale, r);
  }
  free->held = true;
  return turn;
}

bool BufferLedger::Released(Id id) {
  const auto it =
      std::find_if(buffers_.begin(), buffers_.end(), [&](const Buffer& b) { return b.id == id; });
  if (it == buffers_.end()) return false;
  // The size is compared at release, so a held buffer survives a resize away and back.
  if (it->size != size_) {
    buffers_.erase(it);
    return true;
  }
  it->held = false;
  return false;
}

bool BufferLedger::Held(Id id) const {
  const auto it =
      std::find_if(buffers_.begin(), buffers_.end(), [&](const Buffer& b) { return b.id == id; });
  return it != buffers_.end() && it->held;
}
