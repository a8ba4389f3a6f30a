/*
 * Works on half-open pixel rectangles, cutting an area by one hole after another so that each hole
 * is tried against the pieces the earlier ones left.
 */
#include "picture_areas.h"

#include <algorithm>

std::optional<PixelRect> Overlap(const PixelRect& a, const PixelRect& b) {
  const PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  // Right and bottom are exclusive, so rectangles that merely share an edge have no overlap.
  if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
  return r;
}

std::vector<PixelRect> AreasOutside(const PixelRect& area, const std::vector<PixelRect>& holes) {
  std::vector<PixelRect> left;
  if (area.left < area.right && area.top < area.bottom) left.push_back(area);
  for (const PixelRect& hole : holes) {
    // A piece splits into at most four: {0,0,10,10} with hole {4,4,6,6} leaves {0,0,10,4},
    // {0,4,4,6}, {6,4,10,6} and {0,6,10,10}.
    std::vector<PixelRect> next;
    for (const PixelRect& r : left) {
      const std::optional<PixelRect> cut = Overlap(r, hole);
      if (!cut) {
        next.push_back(r);
        continue;
      }
      // Above and below the cut across the whole width; beside it only in its rows.
      if (r.top < cut->top) next.push_back({r.left, r.top, r.right, cut->top});
      if (r.left < cut->left) next.push_back({r.left, cut->top, cut->left, cut->bottom});
      if (cut->right < r.right) next.push_back({cut->right, cut->top, r.right, cut->bottom});
      if (cut->bottom < r.bottom) next.push_back({r.left, cut->bottom, r.right, r.bottom});
    }
    left = std::move(next);
  }
  return left;
}
