#pragma once

#include <cstdint>

#include "drawing_surface.h"

// The classic sixteen-colour display palette, in its usual order. Index must be 0..15.
Colour PaletteColour(std::int16_t index);
