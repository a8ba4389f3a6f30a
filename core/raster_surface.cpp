#include "raster_surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
double ToPixels(float twips) { return static_cast<double>(twips) / RasterSurface::kTwipsPerPixel; }

// The whole pixels a box covers, rounded on both sides, so boxes that share an edge tile
// without gaps.
PixelRect BoxPixels(float x1, float y1, float x2, float y2) {
  const auto round = [](float t) { return static_cast<int>(std::lround(ToPixels(t))); };
  return {round(std::min(x1, x2)), round(std::min(y1, y2)), round(std::max(x1, x2)),
          round(std::max(y1, y2))};
}

// A line is at least one pixel wide, whatever width it is asked for.
int Pen(int width) { return std::max(width, 1); }

// The rows (or columns) a line of the given pen width covers around coordinate p. A line on the
// far edge of the image (p == size) keeps its last row on screen, so the bottom and right grid
// borders are never lost at pen width 1.
std::pair<int, int> PenSpan(double p, int pen, int size) {
  const int centre = static_cast<int>(std::floor(p));
  int first = centre - pen / 2;
  int last = first + pen - 1;
  if (centre == size && first >= size) {
    first = last = size - 1;
  }
  return {first, last};
}

// floor and ceil to int for values inside int's range. Without SSE4.1, std::floor is a long
// instruction sequence, and the circle loop needs four of them per row.
int FloorToInt(double v) {
  const int i = static_cast<int>(v);
  return v < i ? i - 1 : i;
}
int CeilToInt(double v) {
  const int i = static_cast<int>(v);
  return v > i ? i + 1 : i;
}

// The bound pixels, with all arithmetic done in the picture's coordinates: only the final whole
// pixels are moved by the band's origin, so a band holds exactly the pixels of the whole picture.
// Bound to a sink instead, the band is only the area the rectangles are clipped to.
struct Pixels {
  Pixels(const PixelBuffer& band, PixelPoint origin, FillSink* fill_sink)
      : bits(band.pixels),
        stride(band.stride),
        order(band.order),
        sink(fill_sink),
        left(origin.x),
        top(origin.y),
        width(band.width),
        height(band.height) {}
  // The pixel at picture column x of picture row row, both inside the band.
  std::uint32_t* At(int x, int row) const {
    return reinterpret_cast<std::uint32_t*>(bits + (row - top) * stride) + (x - left);
  }
  int FirstRow() const { return top; }
  int LastRow() const { return top + height - 1; }
  std::uint8_t* bits;
  std::ptrdiff_t stride;
  ChannelOrder order;
  FillSink* sink;
  int left;
  int top;
  int width;
  int height;
};

void FillSpan(const Pixels& px, int row, int first, int last, Colour colour) {
  first = std::max(first, px.left);
  last = std::min(last, px.left + px.width - 1);
  if (row < px.top || row >= px.top + px.height || first > last) return;
  if (px.sink != nullptr) {
    px.sink->Fill({first, row, last + 1, row + 1}, colour);
    return;
  }
  std::uint32_t* line = px.At(first, row);
  std::fill(line, line + (last - first) + 1, RasterSurface::ToPixel(colour, px.order));
}

// Half-open pixel rectangle [left, right) x [top, bottom), clipped to the image.
void FillPixels(const Pixels& px, int left, int top, int right, int bottom, Colour colour) {
  left = std::max(left, px.left);
  right = std::min(right, px.left + px.width);
  top = std::max(top, px.top);
  bottom = std::min(bottom, px.top + px.height);
  if (left >= right || top >= bottom) return;
  if (px.sink != nullptr) {
    px.sink->Fill({left, top, right, bottom}, colour);
    return;
  }
  const std::uint32_t pixel = RasterSurface::ToPixel(colour, px.order);
  const int width = right - left;
  std::uint32_t* first_row = px.At(left, top);
  std::fill(first_row, first_row + width, pixel);
  // Wide boxes copy the first row down: memcpy uses the widest stores the CPU has, which the
  // plain fill loop does not get at -O2, and bars and full-screen fills are bound by stores.
  constexpr int kCopyFrom = 16;
  for (int row = top + 1; row < bottom; ++row) {
    std::uint32_t* line = px.At(left, row);
    if (width >= kCopyFrom) {
      std::memcpy(line, first_row, static_cast<std::size_t>(width) * sizeof pixel);
    } else {
      std::fill(line, line + width, pixel);
    }
  }
}

// Pixel (x, y) of the picture is `even` where x + y is even: the parity is the picture's, so a
// band starting on an odd column or row continues the whole picture's pattern.
void FillCheckerPixels(const Pixels& px, PixelRect box, Colour even, Colour odd) {
  const int left = std::max(box.left, px.left);
  const int right = std::min(box.right, px.left + px.width);
  const int top = std::max(box.top, px.top);
  const int bottom = std::min(box.bottom, px.top + px.height);
  if (left >= right || top >= bottom) return;
  if (px.sink != nullptr) {
    px.sink->FillCheckerboard({left, top, right, bottom}, even, odd);
    return;
  }
  const std::uint32_t pixels[2] = {RasterSurface::ToPixel(even, px.order),
                                   RasterSurface::ToPixel(odd, px.order)};
  const int width = right - left;
  // Two rows hold both phases; every later row is a copy of the one two above it.
  for (int row = top; row < bottom; ++row) {
    std::uint32_t* line = px.At(left, row);
    if (row >= top + 2) {
      std::memcpy(line, px.At(left, row - 2), static_cast<std::size_t>(width) * sizeof *line);
      continue;
    }
    for (int x = left; x < right; ++x) {
      line[x - left] = pixels[static_cast<unsigned>(x + row) & 1U];
    }
  }
}
}  // namespace

RasterSurface::RasterSurface(PixelSize screen_pixels) : screen_(screen_pixels) {}

void RasterSurface::Bind(const PixelBuffer& picture) {
  Bind(picture, {}, {picture.width, picture.height});
}

void RasterSurface::Bind(const PixelBuffer& band, PixelPoint origin, PixelSize picture) {
  band_ = band;
  sink_ = nullptr;
  origin_ = origin;
  picture_ = picture;
}

void RasterSurface::Bind(FillSink& sink, PixelRect area, PixelSize picture) {
  band_ = {nullptr, 0, std::max(area.right - area.left, 0), std::max(area.bottom - area.top, 0)};
  sink_ = &sink;
  origin_ = {area.left, area.top};
  picture_ = picture;
}

void RasterSurface::Unbind() {
  band_ = {};
  sink_ = nullptr;
}

void RasterSurface::SetScreenSize(PixelSize screen_pixels) { screen_ = screen_pixels; }

std::uint32_t RasterSurface::ToPixel(Colour colour, ChannelOrder order) {
  const std::uint32_t r = colour & 0xFFU;
  const std::uint32_t g = (colour >> 8) & 0xFFU;
  const std::uint32_t b = (colour >> 16) & 0xFFU;
  const std::uint32_t first = order == ChannelOrder::kBgra ? b : r;
  const std::uint32_t third = order == ChannelOrder::kBgra ? r : b;
  // The four bytes in memory order: first, green, third, alpha.
  if constexpr (std::endian::native == std::endian::little) {
    return first | (g << 8) | (third << 16) | 0xFF000000U;
  } else {
    return (first << 24) | (g << 16) | (third << 8) | 0xFFU;
  }
}

float RasterSurface::WindowWidth() const {
  return Bound() ? static_cast<float>(picture_.width * kTwipsPerPixel) : 0.0F;
}
float RasterSurface::WindowHeight() const {
  return Bound() ? static_cast<float>(picture_.height * kTwipsPerPixel) : 0.0F;
}
float RasterSurface::ScreenWidth() const {
  return static_cast<float>(screen_.width * kTwipsPerPixel);
}
float RasterSurface::ScreenHeight() const {
  return static_cast<float>(screen_.height * kTwipsPerPixel);
}

void RasterSurface::ClearImage() {
  if (!Bound()) return;
  const Pixels px(band_, origin_, sink_);
  FillPixels(px, px.left, px.top, px.left + px.width, px.top + px.height, kBlack);
}

void RasterSurface::FillBox(float x1, float y1, float x2, float y2, Colour colour) {
  if (!Bound()) return;
  const PixelRect box = BoxPixels(x1, y1, x2, y2);
  FillPixels(Pixels(band_, origin_, sink_), box.left, box.top, box.right, box.bottom, colour);
}

void RasterSurface::FillCheckerboard(float x1, float y1, float x2, float y2, Colour even,
                                     Colour odd) {
  if (!Bound()) return;
  FillCheckerPixels(Pixels(band_, origin_, sink_), BoxPixels(x1, y1, x2, y2), even, odd);
}

void RasterSurface::DrawLine(float x1, float y1, float x2, float y2, Colour colour, int width) {
  if (!Bound()) return;
  const auto whole = [](float t) { return static_cast<int>(std::floor(ToPixels(t))); };
  if (y1 == y2) {
    const auto [top, bottom] = PenSpan(ToPixels(y1), Pen(width), picture_.height);
    FillPixels(Pixels(band_, origin_, sink_), whole(std::min(x1, x2)), top,
               whole(std::max(x1, x2)) + 1, bottom + 1, colour);
  } else if (x1 == x2) {
    const auto [left, right] = PenSpan(ToPixels(x1), Pen(width), picture_.width);
    FillPixels(Pixels(band_, origin_, sink_), left, whole(std::min(y1, y2)), right + 1,
               whole(std::max(y1, y2)) + 1, colour);
  } else {
    DrawSlantedLine(x1, y1, x2, y2, colour, Pen(width));
  }
}

void RasterSurface::DrawSlantedLine(float x1, float y1, float x2, float y2, Colour colour,
                                    int pen) {
  // Every pixel whose centre lies less than half a pen width from the line and strictly between
  // its two ends (flat caps), as the circles are drawn: an 8-connected pixel path at pen width 1.
  const double ax = ToPixels(x1);
  const double ay = ToPixels(y1);
  const double dx = ToPixels(x2) - ax;
  const double dy = ToPixels(y2) - ay;
  const double length = std::hypot(dx, dy);
  const double half = pen / 2.0;
  const Pixels px(band_, origin_, sink_);

  // Both conditions are linear in x along a row: along = (x - ax) * dx + (y - ay) * dy must lie
  // in (0, length^2), across = (x - ax) * dy - (y - ay) * dx in (-half * length, half * length).
  // dx and dy are both non-zero, so each gives an interval of x.
  const auto interval = [](double slope, double offset, double low, double high) {
    const double a = (low - offset) / slope;
    const double b = (high - offset) / slope;
    return std::pair<double, double>{std::min(a, b), std::max(a, b)};
  };
  const int first_row =
      std::max(px.FirstRow(), static_cast<int>(std::floor(std::min(ay, ay + dy) - half - 1)));
  const int last_row =
      std::min(px.LastRow(), static_cast<int>(std::ceil(std::max(ay, ay + dy) + half + 1)));
  // Columns far beyond the band are cut before they become whole numbers.
  const double min_x = px.left - 2.0;
  const double max_x = px.left + px.width + 2.0;
  for (int row = first_row; row <= last_row; ++row) {
    const double y = row + 0.5 - ay;
    const auto [along_low, along_high] = interval(dx, y * dy, 0, length * length);
    const auto [across_low, across_high] = interval(dy, -y * dx, -half * length, half * length);
    // The columns whose centre lies strictly inside both intervals.
    const double low = std::clamp(ax + std::max(along_low, across_low), min_x, max_x);
    const double high = std::clamp(ax + std::min(along_high, across_high), min_x, max_x);
    if (low >= high) continue;
    FillSpan(px, row, FloorToInt(low - 0.5) + 1, CeilToInt(high - 0.5) - 1, colour);
  }
}

void RasterSurface::DrawCircle(float x, float y, float radius, Colour colour, int width) {
  if (!Bound()) return;
  // Every pixel whose centre lies within half a pen width of the circle: one connected pixel
  // ring at pen width 1, found row by row without a general stroker.
  const double cx = ToPixels(x);
  const double cy = ToPixels(y);
  const double r = std::abs(ToPixels(radius));
  const double half = Pen(width) / 2.0;
  const double outer = r + half;
  const double inner = r - half;
  const Pixels px(band_, origin_, sink_);
  // Only the band's rows are visited: circles cost in proportion to the band, not the picture.
  const int first_row = std::max(px.FirstRow(), static_cast<int>(std::floor(cy - outer)));
  const int last_row = std::min(px.LastRow(), static_cast<int>(std::ceil(cy + outer)));
  for (int row = first_row; row <= last_row; ++row) {
    const double dy = row + 0.5 - cy;
    const double dy2 = dy * dy;
    if (dy2 >= outer * outer) continue;
    const double xo = std::sqrt(outer * outer - dy2);
    // Columns whose centre c satisfies |c - cx| < xo; and, inside the ring, |c - cx| >= xi.
    const int left_outer = FloorToInt(cx - xo - 0.5) + 1;
    const int right_outer = CeilToInt(cx + xo - 0.5) - 1;
    if (inner > 0 && dy2 < inner * inner) {
      const double xi = std::sqrt(inner * inner - dy2);
      FillSpan(px, row, left_outer, FloorToInt(cx - xi - 0.5), colour);
      FillSpan(px, row, CeilToInt(cx + xi - 0.5), right_outer, colour);
    } else {
      FillSpan(px, row, left_outer, right_outer, colour);
    }
  }
}
