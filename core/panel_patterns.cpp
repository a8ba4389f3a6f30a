#include <cmath>
#include <cstdint>

#include "pattern_state.h"
#include "pattern_table.h"

namespace {
// The screen's size in whole pixels: these patterns place every edge on a pixel boundary, so
// they compute in pixels and hand the surface exact multiples of a pixel's twips.
int Pixels(float twips) {
  return static_cast<int>(std::lround(twips / DrawingSurface::kTwipsPerPixel));
}
float Twips(int pixels) { return static_cast<float>(pixels * DrawingSurface::kTwipsPerPixel); }

// Column where step i of n steps across width pixels starts: floor(i * width / n).
int StepStart(int i, int n, int width) { return static_cast<int>(std::int64_t{i} * width / n); }

void FillPixels(DrawingSurface& surface, int left, int top, int right, int bottom, Colour colour) {
  surface.FillBox(Twips(left), Twips(top), Twips(right), Twips(bottom), colour);
}

// Patches side by side, patch j from StepStart(j) up to the next one's start; patches narrower
// than a pixel are left out, so the last (whose right edge is the screen's) always shows.
template <typename ColourOf>
void DrawSteps(DrawingSurface& surface, int steps, int width, int top, int bottom,
               ColourOf colour_of) {
  if (top >= bottom) return;
  for (int i = 0; i < steps; ++i) {
    const int left = StepStart(i, steps, width);
    const int right = StepStart(i + 1, steps, width);
    if (left < right) FillPixels(surface, left, top, right, bottom, colour_of(i));
  }
}

Colour Grey(int level) { return static_cast<Colour>(level) * 0x010101U; }
}  // namespace

void DrawPixelCheck(const PatternState& /*state*/, DrawingSurface& surface) {
  surface.FillCheckerboard(0, 0, Twips(Pixels(surface.ScreenWidth())),
                           Twips(Pixels(surface.ScreenHeight())), kWhite, kBlack);
}

void DrawGradients(const PatternState& /*state*/, DrawingSurface& surface) {
  const int width = Pixels(surface.ScreenWidth());
  const int height = Pixels(surface.ScreenHeight());
  // Grey, red, green, blue: each a level's channel bits in 0x00BBGGRR.
  constexpr Colour kChannels[] = {0x010101, 0x000001, 0x000100, 0x010000};
  const int band = height / 4;
  for (int b = 0; b < 4; ++b) {
    const int top = b * band;
    const int bottom = b == 3 ? height : top + band;
    DrawSteps(surface, 256, width, top, bottom,
              [&](int level) { return static_cast<Colour>(level) * kChannels[b]; });
  }
}

void DrawLevels(const PatternState& /*state*/, DrawingSurface& surface) {
  const int width = Pixels(surface.ScreenWidth());
  const int height = Pixels(surface.ScreenHeight());
  const int half = height / 2;
  DrawSteps(surface, 16, width, 0, half, [](int j) { return Grey(j); });
  DrawSteps(surface, 16, width, half, height, [](int j) { return Grey(240 + j); });
}
