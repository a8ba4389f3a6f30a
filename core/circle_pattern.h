#pragma once

#include "drawing_surface.h"

struct PatternState;

// One large set of 50 concentric circles about the screen's centre and a set of 30 about the
// centre of each quarter, always one pixel wide.
void DrawCircles(const PatternState& state, DrawingSurface& surface, Colour colour);
