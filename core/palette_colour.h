#pragma once

#include <cstdint>

#include "drawing_surface.h"

// Entries in the classic display palette: the colour bars show them all, the full-screen colour
// one at a time.
inline constexpr std::int16_t kPaletteSize = 16;

// The classic sixteen-colour display palette, in its usual order. Index must be 0..15.
Colour PaletteColour(std::int16_t index);
