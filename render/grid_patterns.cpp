/*
 * Draws a grid of straight lines on a DrawingSurface, in that surface's own units. Rows are spaced
 * by the screen height but columns by the window width, so just the columns are sure to end at the
 * window's edge.
 */
#include "grid_patterns.h"

#include <cstdint>

namespace {
float RowHeight(const PatternState& state, const DrawingSurface& surface) {
  return static_cast<float>(static_cast<double>(surface.ScreenHeight()) / state.GridCount);
}

// Columns divide the window's own width, so they reach the right edge on every aspect ratio,
// not only on a 4:3 screen.
double ColumnWidth(const PatternState& state, const DrawingSurface& surface) {
  return static_cast<double>(surface.WindowWidth()) / state.GridCount;
}
}  // namespace

// The bottom border needs its own line because rows follow the screen: with a screen twice as high
// as the window and GridCount 20, row 10 lands on the window's bottom edge and rows 11 to 20 fall
// below it.
void DrawVlines(const PatternState& state, DrawingSurface& surface, Color Col) {
  const float w = surface.WindowWidth();
  const float h = surface.WindowHeight();
  const float row = RowHeight(state, surface);
  surface.DrawLine(0, 0, w, 0, Col);
  surface.DrawLine(0, h, w, h, Col);
  for (std::int16_t k = 1; k <= state.GridCount; ++k) {
    const float y = static_cast<float>(k) * row;
    surface.DrawLine(0, y, w, y, Col);
  }
}

void DrawHlines(const PatternState& state, DrawingSurface& surface, Color Col) {
  const float h = surface.WindowHeight();
  const double column = ColumnWidth(state, surface);
  surface.DrawLine(0, 0, 0, h, Col);
  surface.DrawLine(surface.WindowWidth(), 0, surface.WindowWidth(), h, Col);
  for (std::int16_t k = 1; k <= state.GridCount; ++k) {
    // Multiplied in double and rounded to float once, so the last column, k == GridCount, lands
    // exactly on the right border.
    const auto x = static_cast<float>(k * column);
    surface.DrawLine(x, 0, x, h, Col);
  }
}

void Drawlines(const PatternState& state, DrawingSurface& surface, Color Col) {
  DrawVlines(state, surface, Col);
  DrawHlines(state, surface, Col);
}
