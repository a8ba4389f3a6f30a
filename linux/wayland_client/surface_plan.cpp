#include "surface_plan.h"

#include <cmath>
#include <numeric>

#include "user_texts.h"

namespace {
constexpr int kFractionDenominator = 120;

bool Empty(PixelSize size) { return size.width <= 0 || size.height <= 0; }

// The protocol's rounding, halfway away from zero, of points times a scale in 120ths.
int Scaled(int points, int scale) {
  return static_cast<int>((static_cast<long long>(points) * scale + kFractionDenominator / 2) /
                          kFractionDenominator);
}

bool ScalesToWholePixels(int points, int scale) {
  return static_cast<long long>(points) * scale % kFractionDenominator == 0;
}

// One scale maps the points onto the pixels in both directions. Not so where the scale left the
// logical size a fraction of a point off (1920x1080 at 175 %: 1097x617).
bool MapsPixelForPixel(PixelSize mode, PixelSize logical) {
  return static_cast<long long>(mode.width) * logical.height ==
         static_cast<long long>(mode.height) * logical.width;
}

// A compositor without the fractional scale protocol lays the points over the pixels by a scale
// of its own, a binary floating-point number: only a ratio whose reduced denominator is a power
// of two (5/4, 3/2) comes out exact. GNOME 43's 175 % (1920 pixels over 1104 points, 40/23) lands
// a column off from x = 1004 on.
bool BinaryExact(long long pixels, long long points) {
  const long long denominator = points / std::gcd(pixels, points);
  return (denominator & (denominator - 1)) == 0;
}

long Percent(PixelSize pixels, PixelSize points) {
  return std::lround(100.0 * pixels.width / points.width);
}

// The window's points: its own size where the compositor gave one, else the output's.
PixelSize WindowPoints(const SurfaceFacts& facts) {
  if (!Empty(facts.window)) return facts.window;
  if (!facts.output) return {};
  const OutputFacts& output = *facts.output;
  if (!Empty(output.logical)) return output.logical;
  const int scale = output.whole_scale > 0 ? output.whole_scale : 1;
  return {output.mode.width / scale, output.mode.height / scale};
}
}  // namespace

SurfacePlan PlanSurface(const SurfaceFacts& facts) {
  SurfacePlan plan;
  const PixelSize points = WindowPoints(facts);
  if (Empty(points)) {
    plan.notice = UnknownModeNoticeText();
    return plan;
  }

  if (facts.fractional_scale && *facts.fractional_scale > 0 && facts.viewporter) {
    const int scale = *facts.fractional_scale;
    plan.buffer = {Scaled(points.width, scale), Scaled(points.height, scale)};
    plan.destination = points;
    plan.scale = static_cast<double>(scale) / kFractionDenominator;
    if (!ScalesToWholePixels(points.width, scale) || !ScalesToWholePixels(points.height, scale)) {
      plan.notice = ScaleNoticeText(std::lround(100.0 * scale / kFractionDenominator));
    }
    return plan;
  }

  const std::optional<OutputFacts>& output = facts.output;
  const bool mode_known = output && !Empty(output->mode);
  if (mode_known && !Empty(output->logical) && facts.viewporter) {
    // The output's own pixels, laid over the window's points by the viewport.
    const PixelSize mode = output->mode;
    const PixelSize logical = output->logical;
    plan.destination = points;
    plan.scale = static_cast<double>(mode.width) / logical.width;
    const long long width = static_cast<long long>(points.width) * mode.width;
    const long long height = static_cast<long long>(points.height) * mode.height;
    plan.buffer = {static_cast<int>(width / logical.width),
                   static_cast<int>(height / logical.height)};
    if (!MapsPixelForPixel(mode, logical) || width % logical.width != 0 ||
        height % logical.height != 0 || !BinaryExact(mode.width, logical.width) ||
        !BinaryExact(mode.height, logical.height)) {
      plan.notice = ScaleNoticeText(Percent(mode, logical));
    }
    return plan;
  }

  // The whole scale alone: exact where the mode is that many pixels per point.
  const int whole = output && output->whole_scale > 0 ? output->whole_scale : 1;
  plan.buffer = {points.width * whole, points.height * whole};
  plan.buffer_scale = whole;
  plan.scale = whole;
  if (!mode_known) {
    plan.notice = UnknownModeNoticeText();
  } else if (plan.buffer != output->mode) {
    plan.notice = ScaleNoticeText(Percent(output->mode, points));
  }
  return plan;
}

bool BetweenSettings(const SurfaceFacts& facts) {
  return !Empty(facts.window) && facts.output && !Empty(facts.output->logical) &&
         facts.window != facts.output->logical;
}

PixelPoint PictureAt(const SurfacePlan& plan, double x, double y) {
  double per_point_x = plan.buffer_scale;
  double per_point_y = plan.buffer_scale;
  if (!Empty(plan.destination)) {
    per_point_x = static_cast<double>(plan.buffer.width) / plan.destination.width;
    per_point_y = static_cast<double>(plan.buffer.height) / plan.destination.height;
  }
  const auto clamp = [](double v, int size) {
    const int pixel = static_cast<int>(std::floor(v));
    return pixel < 0 ? 0 : (pixel >= size ? size - 1 : pixel);
  };
  return {clamp(x * per_point_x, plan.buffer.width), clamp(y * per_point_y, plan.buffer.height)};
}
