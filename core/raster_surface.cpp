#include "raster_surface.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
double ToPixels(float twips) { return static_cast<double>(twips) / RasterSurface::kTwipsPerPixel; }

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

// The bound image's pixels, looked up once per operation: QImage's accessors are not inline and
// detach on every call, which costs more than filling the few pixels of a span. Coordinates are
// the picture's; all arithmetic is done in them and only the final whole pixels are moved by the
// band's origin, so a band holds exactly the pixels of the whole picture.
struct Pixels {
  Pixels(QImage& image, QPoint origin)
      : bits(image.bits()),
        bytes_per_line(image.bytesPerLine()),
        left(origin.x()),
        top(origin.y()),
        width(image.width()),
        height(image.height()) {}
  // The pixel at picture column x of picture row row, both inside the band.
  std::uint32_t* At(int x, int row) const {
    return reinterpret_cast<std::uint32_t*>(bits + (row - top) * bytes_per_line) + (x - left);
  }
  int FirstRow() const { return top; }
  int LastRow() const { return top + height - 1; }
  uchar* bits;
  qsizetype bytes_per_line;
  int left;
  int top;
  int width;
  int height;
};

void FillSpan(const Pixels& px, int row, int first, int last, std::uint32_t pixel) {
  first = std::max(first, px.left);
  last = std::min(last, px.left + px.width - 1);
  if (row < px.top || row >= px.top + px.height || first > last) return;
  std::uint32_t* line = px.At(first, row);
  std::fill(line, line + (last - first) + 1, pixel);
}

// Half-open pixel rectangle [left, right) x [top, bottom), clipped to the image.
void FillPixels(const Pixels& px, int left, int top, int right, int bottom, std::uint32_t pixel) {
  left = std::max(left, px.left);
  right = std::min(right, px.left + px.width);
  top = std::max(top, px.top);
  bottom = std::min(bottom, px.top + px.height);
  if (left >= right || top >= bottom) return;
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
}  // namespace

RasterSurface::RasterSurface(QSize screen_pixels) : screen_(screen_pixels) {}

void RasterSurface::Bind(QImage* image) {
  Bind(image, QPoint(0, 0), image ? image->size() : QSize());
}

void RasterSurface::Bind(QImage* band, QPoint origin, QSize picture) {
  Q_ASSERT(band == nullptr || band->depth() == 32);
  image_ = band;
  origin_ = origin;
  picture_ = picture;
}

void RasterSurface::SetScreenSize(QSize screen_pixels) { screen_ = screen_pixels; }

std::uint32_t RasterSurface::ToPixel(Colour colour) {
  const std::uint32_t r = colour & 0xFFU;
  const std::uint32_t g = (colour >> 8) & 0xFFU;
  const std::uint32_t b = (colour >> 16) & 0xFFU;
  return 0xFF000000U | (r << 16) | (g << 8) | b;
}

float RasterSurface::WindowWidth() const {
  return image_ ? static_cast<float>(picture_.width() * kTwipsPerPixel) : 0.0F;
}
float RasterSurface::WindowHeight() const {
  return image_ ? static_cast<float>(picture_.height() * kTwipsPerPixel) : 0.0F;
}
float RasterSurface::ScreenWidth() const {
  return static_cast<float>(screen_.width() * kTwipsPerPixel);
}
float RasterSurface::ScreenHeight() const {
  return static_cast<float>(screen_.height() * kTwipsPerPixel);
}

void RasterSurface::ClearImage() {
  if (image_) image_->fill(ToPixel(kBlack));
}

void RasterSurface::FillBox(float x1, float y1, float x2, float y2, Colour colour) {
  if (!image_) return;
  // Rounded to whole pixels on both sides, so boxes that share an edge tile without gaps.
  const auto round = [](float t) { return static_cast<int>(std::lround(ToPixels(t))); };
  const int left = round(std::min(x1, x2));
  const int top = round(std::min(y1, y2));
  const int right = round(std::max(x1, x2));
  const int bottom = round(std::max(y1, y2));
  // A box over the whole picture (the full-screen colour) is one plain fill, the cheapest frame.
  if (left <= 0 && top <= 0 && right >= picture_.width() && bottom >= picture_.height()) {
    image_->fill(ToPixel(colour));
    return;
  }
  FillPixels(Pixels(*image_, origin_), left, top, right, bottom, ToPixel(colour));
}

void RasterSurface::DrawLine(float x1, float y1, float x2, float y2, Colour colour, int width) {
  if (!image_) return;
  const std::uint32_t pixel = ToPixel(colour);
  const auto whole = [](float t) { return static_cast<int>(std::floor(ToPixels(t))); };
  if (y1 == y2) {
    const auto [top, bottom] = PenSpan(ToPixels(y1), Pen(width), picture_.height());
    FillPixels(Pixels(*image_, origin_), whole(std::min(x1, x2)), top, whole(std::max(x1, x2)) + 1,
               bottom + 1, pixel);
  } else if (x1 == x2) {
    const auto [left, right] = PenSpan(ToPixels(x1), Pen(width), picture_.width());
    FillPixels(Pixels(*image_, origin_), left, whole(std::min(y1, y2)), right + 1,
               whole(std::max(y1, y2)) + 1, pixel);
  } else {
    DrawSlantedLine(x1, y1, x2, y2, colour, Pen(width));
  }
}

void RasterSurface::DrawSlantedLine(float x1, float y1, float x2, float y2, Colour colour,
                                    int pen) {
  // A view of the same pixels with no device-pixel ratio, so the pen is not scaled by it.
  QImage view(image_->bits(), image_->width(), image_->height(), image_->bytesPerLine(),
              image_->format());
  QPainter painter(&view);
  painter.translate(-origin_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen qpen{QColor::fromRgb(ToPixel(colour))};
  qpen.setWidth(pen);
  qpen.setCapStyle(Qt::FlatCap);
  painter.setPen(qpen);
  painter.drawLine(QPointF(ToPixels(x1), ToPixels(y1)), QPointF(ToPixels(x2), ToPixels(y2)));
}

void RasterSurface::DrawCircle(float x, float y, float radius, Colour colour, int width) {
  if (!image_) return;
  // Every pixel whose centre lies within half a pen width of the circle: one connected pixel
  // ring at pen width 1, found row by row without a general stroker.
  const double cx = ToPixels(x);
  const double cy = ToPixels(y);
  const double r = std::abs(ToPixels(radius));
  const double half = Pen(width) / 2.0;
  const double outer = r + half;
  const double inner = r - half;
  const std::uint32_t pixel = ToPixel(colour);
  const Pixels px(*image_, origin_);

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
      FillSpan(px, row, left_outer, FloorToInt(cx - xi - 0.5), pixel);
      FillSpan(px, row, CeilToInt(cx + xi - 0.5), right_outer, pixel);
    } else {
      FillSpan(px, row, left_outer, right_outer, pixel);
    }
  }
}
