#pragma once

#include <array>
#include <cstdint>

#include "drawing_surface.h"
#include "palette_colour.h"
#include "pattern_table.h"

inline constexpr std::int16_t kMinGridCount = 2;
inline constexpr std::int16_t kMaxGridCount = 60;
inline constexpr std::int16_t kDefaultGridCount = 20;
inline constexpr std::int16_t kMinPenWidth = 1;
inline constexpr std::int16_t kMaxPenWidth = 10;
inline constexpr std::int16_t kDefaultPenWidth = 2;

// Everything the picture is made of. The picture is never edited in place: it is rebuilt from
// this, so two equal states always give the same pixels.
struct PatternState {
  // Indexed 1..kPatternCount like the keys that switch the patterns on; element 0 is unused.
  std::array<bool, kPatternCount + 1> PatternOn{};
  std::int16_t GridCount = kDefaultGridCount;
  std::int16_t ColourIndex = 0;
  // Width of the grid lines in pixels; the circles are always one pixel wide.
  std::int16_t PenWidth = kDefaultPenWidth;

  bool operator==(const PatternState&) const = default;
};

// Clears the surface and draws every enabled pattern in the table's order, each over the ones
// before. Patterns hidden entirely under a later one are skipped; the pixels come out the same.
void ReDraw(const PatternState& state, DrawingSurface& surface);

// The same picture drawn the long way, every enabled pattern in turn; kept as the reference
// that the shortcut in ReDraw is checked against.
void ReDrawEveryPattern(const PatternState& state, DrawingSurface& surface);

// Pen width 2 and 20 divisions; patterns and colour stay as they are. The caller redraws.
void SetDefault(PatternState& state);
