/*
 * Draws rings sized from the screen, not the window, and ignores the pattern state. All radii are
 * fractions of half the height, so the width only moves the centres.
 */
#include <cstdint>

#include "pattern_state.h"
#include "pattern_table.h"

namespace {
constexpr std::int16_t kLargeCircles = 50;
constexpr std::int16_t kQuarterCircles = 30;
constexpr double kQuarterStepDivisor = 40.0;

// Linearity is judged on the finest ring the screen can show, whatever the grid's pen.
constexpr int kCirclePen = 1;
}  // namespace

void DrawCircles(const PatternState& /*state*/, DrawingSurface& surface, Colour colour) {
  const auto cx = static_cast<float>(static_cast<double>(surface.ScreenWidth()) / 2);
  const auto cy = static_cast<float>(static_cast<double>(surface.ScreenHeight()) / 2);

  // Ring 50 has radius cy and just reaches the top and bottom edges; with cy 6000 the rings lie
  // 120 apart.
  for (std::int16_t i = 1; i <= kLargeCircles; ++i) {
    surface.DrawCircle(cx, cy, static_cast<float>(i * static_cast<double>(cy) / kLargeCircles),
                       colour, kCirclePen);
  }

  const float left = cx / 2;
  const float right = cx + cx / 2;
  const float top = cy / 2;
  const float bottom = cy + cy / 2;
  for (std::int16_t i = 1; i <= kQuarterCircles; ++i) {
    // Thirty steps of a fortieth stop at three quarters of cy / 2: with cy 6000, 75 apart up to
    // 2250 of 3000.
    const auto r = static_cast<float>(i * (static_cast<double>(cy) / 2) / kQuarterStepDivisor);
    surface.DrawCircle(left, top, r, colour, kCirclePen);
    surface.DrawCircle(right, top, r, colour, kCirclePen);
    surface.DrawCircle(left, bottom, r, colour, kCirclePen);
    surface.DrawCircle(right, bottom, r, colour, kCirclePen);
  }
}
