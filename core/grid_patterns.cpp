/*
 * Draws evenly spaced horizontal and vertical lines, as separate sets or as a grid with the
 * columns laid over the rows. GridCount sets the spacing and PenWidth the thickness. Nothing is
 * cleared first, so the lines go over what the surface already holds.
 */
#include <cstdint>

#include "pattern_state.h"
#include "pattern_table.h"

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

void DrawRows(const PatternState& state, DrawingSurface& surface, Colour colour) {
  const float w = surface.WindowWidth();
  const float h = surface.WindowHeight();
  const float row = RowHeight(state, surface);
  const int pen = state.PenWidth;
  surface.DrawLine(0, 0, w, 0, colour, pen);
  // The bottom edge needs its own line: rows are spaced by the screen's height, so the last one
  // falls on h only when the window is as high as the screen.
  surface.DrawLine(0, h, w, h, colour, pen);
  for (std::int16_t k = 1; k <= state.GridCount; ++k) {
    const float y = static_cast<float>(k) * row;
    surface.DrawLine(0, y, w, y, colour, pen);
  }
}

void DrawColumns(const PatternState& state, DrawingSurface& surface, Colour colour) {
  const float h = surface.WindowHeight();
  const double column = ColumnWidth(state, surface);
  const int pen = state.PenWidth;
  surface.DrawLine(0, 0, 0, h, colour, pen);
  surface.DrawLine(surface.WindowWidth(), 0, surface.WindowWidth(), h, colour, pen);
  for (std::int16_t k = 1; k <= state.GridCount; ++k) {
    // Multiplied in double and rounded once per line, so errors do not add up: width 12000 and
    // GridCount 16 give 750, 1500 and so on to 12000.
    const auto x = static_cast<float>(k * column);
    surface.DrawLine(x, 0, x, h, colour, pen);
  }
}

void DrawGrid(const PatternState& state, DrawingSurface& surface, Colour colour) {
  DrawRows(state, surface, colour);
  DrawColumns(state, surface, colour);
}
