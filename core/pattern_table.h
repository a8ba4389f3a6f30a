#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "drawing_surface.h"

struct PatternState;

// The generators: each draws its pattern over whatever the surface holds, reading the state and
// the surface's sizes.

// Rows: horizontal lines at every 1/n of the screen height, plus top and bottom borders.
void DrawRows(const PatternState& state, DrawingSurface& surface, Colour colour);
// Columns: vertical lines at every 1/n of the window width, plus left and right borders.
void DrawColumns(const PatternState& state, DrawingSurface& surface, Colour colour);
// Rows then columns.
void DrawGrid(const PatternState& state, DrawingSurface& surface, Colour colour);
// One large set of 50 concentric circles about the screen's centre and a set of 30 about the
// centre of each quarter, always one pixel wide.
void DrawCircles(const PatternState& state, DrawingSurface& surface, Colour colour);
// Sixteen vertical bars in palette order, edge to edge across the screen.
void DrawColourBars(const PatternState& state, DrawingSurface& surface);
// The whole screen in the palette colour that ColourIndex selects.
void DrawFullScreenColour(const PatternState& state, DrawingSurface& surface);
// A checkerboard of single pixels over the screen, white at the top-left pixel: grey, stripes
// or shimmer wherever the picture is scaled or sampled on its way to the panel.
void DrawPixelCheck(const PatternState& state, DrawingSurface& surface);
// Four bands of equal height (the last takes what is left), grey, red, green and blue from the
// top, each ramping from 0 at the left to 255 at the right in 256 steps, step i from column
// floor(i * W / 256); a step narrower than a pixel is left out, the last (255) always shows.
void DrawGradients(const PatternState& state, DrawingSurface& surface);
// The top half (rows below floor(H / 2)) in sixteen patches of the greys 0 to 15, the bottom
// half in the greys 240 to 255, patch j from column floor(j * W / 16).
void DrawLevels(const PatternState& state, DrawingSurface& surface);

// The setting a pattern's picture shows, besides the pen width.
enum class PatternSetting { kNone, kGridCount, kColourIndex };

// One pattern of the picture. A new pattern is its generator, declared above, and one row of
// kPatterns.
struct Pattern {
  // The digit key that switches it on, and off with Shift or Ctrl; vistrel-render's --patterns
  // takes the same digit.
  char Key;
  // Its name in vistrel-render's file names ("grid-20.png", "circles.png").
  std::string_view Name;
  // What the key does, in the key table of --help.
  std::string_view Description;
  void (*Draw)(const PatternState& state, DrawingSurface& surface);
  // It paints every pixel of the screen, so ReDraw need not draw what lies beneath it.
  bool CoversScreen;
  // The setting its picture shows. A pattern that shows the colour has its key step the colour
  // on every press, and vistrel-render's --all draws it once per palette entry.
  PatternSetting Shows;
};

// Pattern k (as PatternState::PatternOn counts them) is entry k - 1; ReDraw paints them in this
// order, each over the ones before. The line patterns are all drawn in white.
inline constexpr std::array kPatterns = {
    Pattern{'1', "grid", "Full grid (rows and columns)",
            [](const PatternState& s, DrawingSurface& d) { DrawGrid(s, d, kWhite); }, false,
            PatternSetting::kGridCount},
    Pattern{'2', "rows", "Grid rows (horizontal lines)",
            [](const PatternState& s, DrawingSurface& d) { DrawRows(s, d, kWhite); }, false,
            PatternSetting::kGridCount},
    Pattern{'3', "columns", "Grid columns (vertical lines)",
            [](const PatternState& s, DrawingSurface& d) { DrawColumns(s, d, kWhite); }, false,
            PatternSetting::kGridCount},
    Pattern{'4', "circles",
            "Concentric circles: a large set in the centre, a small set in each quarter",
            [](const PatternState& s, DrawingSurface& d) { DrawCircles(s, d, kWhite); }, false,
            PatternSetting::kNone},
    Pattern{'5', "bars", "Sixteen colour bars", DrawColourBars, true, PatternSetting::kNone},
    Pattern{'6', "colour",
            "Whole screen in one colour; each press steps to the next of the sixteen colours",
            DrawFullScreenColour, true, PatternSetting::kColourIndex},
    Pattern{'7', "pixels", "Pixel check: a black and white checkerboard of single pixels",
            DrawPixelCheck, true, PatternSetting::kNone},
    Pattern{'8', "gradients", "Gradients: grey, red, green and blue ramps from 0 to 255",
            DrawGradients, true, PatternSetting::kNone},
    Pattern{'9', "levels", "Levels: the darkest greys (0 to 15) over the brightest (240 to 255)",
            DrawLevels, true, PatternSetting::kNone},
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

// Pattern k, 1 to kPatternCount.
constexpr const Pattern& PatternNumber(int k) {
  return kPatterns.at(static_cast<std::size_t>(k - 1));
}
