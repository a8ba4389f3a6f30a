#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "pixel_buffer.h"

// Which of a few whole-picture buffers the next frame is painted into, and what it must be
// painted with: the compositor reads a buffer from its commit until it releases it, and a
// buffer reused misses every change shown in the others meanwhile. No more than `max_buffers`
// exist at once, those of an old picture size included until the compositor lets them go.
class BufferLedger {
 public:
  using Id = std::size_t;

  explicit BufferLedger(std::size_t max_buffers) : max_buffers_(max_buffers) {}

  // The picture takes a new size: the buffers of the old one that are free now, to be destroyed;
  // those the compositor holds go when it releases them.
  std::vector<Id> Resize(PixelSize size);

  struct Turn {
    Id id = 0;
    // The buffer is yet to be made, in the picture's size.
    bool fresh = false;
    // What to paint before it is shown: the change, and all it missed (the whole for a fresh one).
    std::vector<PixelRect> paint;
  };
  // A buffer for the picture with `changed` new in it, which from then on is the compositor's
  // until Released. Nothing when all are held: wait for a release.
  std::optional<Turn> Take(const std::vector<PixelRect>& changed);
  // The compositor is done with the buffer. True when it is of an old size and is to be
  // destroyed now.
  bool Released(Id id);
  // The buffers that exist, held or not.
  std::size_t Count() const { return buffers_.size(); }
  bool Held(Id id) const;

 private:
  struct Buffer {
    Id id = 0;
    PixelSize size;
    bool held = false;
    bool fresh = true;  // not yet made
    std::vector<PixelRect> stale;
  };
  static void AddArea(std::vector<PixelRect>& areas, const PixelRect& area);

  std::size_t max_buffers_;
  std::vector<Buffer> buffers_;
  PixelSize size_;
  Id next_id_ = 0;
};
