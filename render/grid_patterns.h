#pragma once

#include "drawing_surface.h"
#include "pattern_state.h"

// Rows: horizontal lines at every 1/n of the screen height, plus top and bottom borders.
void DrawVlines(const PatternState& state, DrawingSurface& surface, Color Col);
// Columns: vertical lines at every 1/n of the window width, plus left and right borders.
void DrawHlines(const PatternState& state, DrawingSurface& surface, Color Col);
// Rows then columns.
void Drawlines(const PatternState& state, DrawingSurface& surface, Color Col);
