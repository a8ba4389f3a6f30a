#include <cstdint>

#include "palette_colour.h"
#include "pattern_state.h"
#include "pattern_table.h"

void DrawColourBars(const PatternState& /*state*/, DrawingSurface& surface) {
  const float sh = surface.ScreenHeight();
  // A sixteenth, so that the last bar (bright white) ends on the right edge instead of beyond it.
  const float w = surface.ScreenWidth() / kPaletteSize;
  for (std::int16_t i = 0; i < kPaletteSize; ++i) {
    const float right = static_cast<float>(i + 1) * w;
    surface.FillBox(right - w, 0, right, sh, PaletteColour(i));
  }
}

void DrawFullScreenColour(const PatternState& state, DrawingSurface& surface) {
  surface.FillBox(0, 0, surface.ScreenWidth(), surface.ScreenHeight(),
                  PaletteColour(state.ColourIndex));
}
