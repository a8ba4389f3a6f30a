#pragma once

#include <optional>
#include <string>

#include "pixel_buffer.h"

// What the window knows of the output it covers: the pixels of its mode, turned as the output
// is turned; the points the desktop lays over them (xdg-output; empty where the compositor does
// not say), and the whole scale it asks clients to draw at.
struct OutputFacts {
  PixelSize mode;
  PixelSize logical;
  int whole_scale = 1;
};

// Everything the window's buffer depends on, as the compositor last said it.
struct SurfaceFacts {
  // The window's size in points from the last configure; empty where the compositor left it to
  // us.
  PixelSize window;
  std::optional<OutputFacts> output;
  // wp_fractional_scale_v1's preferred scale, in 120ths.
  std::optional<int> fractional_scale;
  bool viewporter = false;
};

// How the picture goes onto the surface: a buffer of `buffer` pixels, shown on `destination`
// points through the viewport (empty: no viewport, the buffer scale says), at a density of
// `scale` for the text; and the notice where the compositor will resample it.
struct SurfacePlan {
  PixelSize buffer;
  PixelSize destination;
  int buffer_scale = 1;
  double scale = 1.0;
  std::optional<std::string> notice;
  bool operator==(const SurfacePlan&) const = default;
};

// The buffer that puts one buffer pixel on each screen pixel where the compositor allows it: by
// the fractional scale where it tells one, else by the output's mode over its logical size, else
// by the whole scale. The notice comes wherever that cannot be exact, or cannot be known to be.
SurfacePlan PlanSurface(const SurfaceFacts& facts);

// Whether the window's size in points disagrees with the output it is full screen on: between
// two settings of an output the compositor may size the window for neither, and a plan made then
// would be judged on the wrong size.
bool BetweenSettings(const SurfaceFacts& facts);

// The picture's pixel under a point of the surface (x, y in points, as the pointer's events
// give them), clamped to the buffer.
PixelPoint PictureAt(const SurfacePlan& plan, double x, double y);
