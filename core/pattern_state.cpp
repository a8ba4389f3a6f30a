/*
 * Rebuilds the picture from the state, starting at the topmost enabled pattern that hides all
 * beneath it.
 */
#include "pattern_state.h"

namespace {
// A pattern that paints every pixel of the screen covers a window no larger than the screen.
bool CoversWindow(int k, const DrawingSurface& surface) {
  // On a screen smaller than the window, pixels outside the pattern would keep their old contents.
  return PatternNumber(k).CoversScreen && surface.ScreenWidth() >= surface.WindowWidth() &&
         surface.ScreenHeight() >= surface.WindowHeight();
}

void DrawFrom(int first, const PatternState& state, DrawingSurface& surface) {
  for (int k = first; k <= kPatternCount; ++k) {
    if (state.PatternOn.at(static_cast<std::size_t>(k))) {
      PatternNumber(k).Draw(state, surface);
    }
  }
}
}  // namespace

void ReDraw(const PatternState& state, DrawingSurface& surface) {
  // Searches from the top down: with 1, 5 and 6 on, 6 matches first and is drawn alone.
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
