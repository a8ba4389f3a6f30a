#pragma once

#include "drawing_surface.h"

struct PatternState;

// Rows: horizontal lines at every 1/n of the screen height, plus top and bottom borders.
void DrawRows(const PatternState& state, DrawingSurface& surface, Colour colour);
// Columns: vertical lines at every 1/n of the window width, plus left and right borders.
void DrawColumns(const PatternState& state, DrawingSurface& surface, Colour colour);
// Rows then columns.
void DrawGrid(const PatternState& state, DrawingSurface& surface, Colour colour);
