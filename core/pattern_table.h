#pragma once

#include <array>
#include <string_view>

#include "circle_pattern.h"
#include "colour_patterns.h"
#include "drawing_surface.h"
#include "grid_patterns.h"

struct PatternState;

// The setting a pattern's picture shows, besides the pen width.
enum class PatternSetting { kNone, kGridCount, kColourIndex };

// One pattern of the picture. A new pattern is its generator and one row of kPatterns.
struct Pattern {
  // The digit key that switches it on, and off with Shift or Ctrl; vistrel-render's --patterns
  // takes the same digit.
  char Key;
  // Its name in vistrel-render's file names ("grid-20.png", "circles.png").
  std::string_view Name;
  void (*Draw)(const PatternState& state, DrawingSurface& surface);
  // It paints every pixel of the screen, so ReDraw need not draw what lies beneath it.
  bool CoversScreen;
  // The grid's divisions, or the colour: its key steps the colour on every press, and
  // vistrel-render's --all draws it once per palette entry.
  PatternSetting Shows;
};

// Pattern k (as PatternState::PatternOn counts them) is entry k - 1; ReDraw paints them in this
// order, each over the ones before. The line patterns are all drawn in white.
inline constexpr std::array kPatterns = {
    Pattern{'1', "grid",
            [](const PatternState& s, DrawingSurface& d) { DrawGrid(s, d, kWhite); }, false,
            PatternSetting::kGridCount},
    Pattern{'2', "rows",
            [](const PatternState& s, DrawingSurface& d) { DrawRows(s, d, kWhite); }, false,
            PatternSetting::kGridCount},
    Pattern{'3', "columns",
            [](const PatternState& s, DrawingSurface& d) { DrawColumns(s, d, kWhite); }, false,
            PatternSetting::kGridCount},
    Pattern{'4', "circles",
            [](const PatternState& s, DrawingSurface& d) { DrawCircles(s, d, kWhite); }, false,
            PatternSetting::kNone},
    Pattern{'5', "bars", DrawColourBars, true, PatternSetting::kNone},
    Pattern{'6', "colour", DrawFullScreenColour, true, PatternSetting::kColourIndex},
};

inline constexpr int kPatternCount = static_cast<int>(kPatterns.size());

// The number k of the pattern whose key is the digit with this character code (a digit key's
// key code is the same number); 0 when no pattern has it.
constexpr int PatternOfKey(int key) {
  for (int k = 1; k <= kPatternCount; ++k) {
    if (kPatterns[static_cast<std::size_t>(k - 1)].Key == key) return k;
  }
  return 0;
}

constexpr const Pattern& PatternNumber(int k) { return kPatterns.at(static_cast<std::size_t>(k - 1)); }
