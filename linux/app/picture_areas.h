#pragma once

#include <optional>
#include <vector>

#include "pixel_buffer.h"

// The pixels both rectangles cover; nothing when they do not meet.
std::optional<PixelRect> Overlap(const PixelRect& a, const PixelRect& b);

// The pixels of `area` that none of `holes` covers, as rectangles that do not overlap: where the
// patterns go as fills when the text over them goes as pixels, so that no pixel is sent twice.
std::vector<PixelRect> AreasOutside(const PixelRect& area, const std::vector<PixelRect>& holes);
