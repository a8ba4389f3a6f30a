#include "pattern_state.h"

#include <array>

#include "circle_pattern.h"
#include "colour_patterns.h"
#include "grid_patterns.h"

namespace {
using Generator = void (*)(const PatternState&, DrawingSurface&);

// Pattern k is entry k - 1, painted in this order; the line patterns are all drawn in white.
constexpr std::array<Generator, kPatternCount> kGenerators = {
    [](const PatternState& s, DrawingSurface& d) { DrawGrid(s, d, kWhite); },
    [](const PatternState& s, DrawingSurface& d) { DrawRows(s, d, kWhite); },
    [](const PatternState& s, DrawingSurface& d) { DrawColumns(s, d, kWhite); },
    [](const PatternState& s, DrawingSurface& d) { DrawCircles(s, d, kWhite); },
    DrawColourBars,
    DrawFullScreenColour,
};

// The colour bars and the full-screen colour paint every pixel of a screen-sized window.
bool CoversWindow(int k, const DrawingSurface& surface) {
  const bool opaque_pattern = k == 5 || k == 6;
  return opaque_pattern && surface.ScreenWidth() >= surface.WindowWidth() &&
         surface.ScreenHeight() >= surface.WindowHeight();
}

void DrawFrom(int first, const PatternState& state, DrawingSurface& surface) {
  for (int k = first; k <= kPatternCount; ++k) {
    if (state.PatternOn.at(static_cast<std::size_t>(k))) {
      kGenerators.at(static_cast<std::size_t>(k - 1))(state, surface);
    }
  }
}
}  // namespace

void ReDraw(const PatternState& state, DrawingSurface& surface) {
  for (int k = kPatternCount; k >= 1; --k) {
    if (state.PatternOn.at(static_cast<std::size_t>(k)) && CoversWindow(k, surface)) {
      DrawFrom(k, state, surface);
      return;
    }
  }
  ReDrawEveryPattern(state, surface);
}

void ReDrawEveryPattern(const PatternState& state, DrawingSurface& surface) {
  surface.ClearImage();
  DrawFrom(1, state, surface);
}

void SetDefault(PatternState& state) {
  state.PenWidth = kDefaultPenWidth;
  state.GridCount = kDefaultGridCount;
}
