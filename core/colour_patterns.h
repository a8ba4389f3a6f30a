#pragma once

#include "drawing_surface.h"

struct PatternState;

// Sixteen vertical bars in palette order, edge to edge across the screen.
void DrawColourBars(const PatternState& state, DrawingSurface& surface);
// The whole screen in the palette colour that ColourIndex selects.
void DrawFullScreenColour(const PatternState& state, DrawingSurface& surface);
