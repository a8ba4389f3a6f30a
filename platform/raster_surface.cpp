#include "raster_surface.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
double ToPixels(float twips) { return static_cast<double>(twips) / RasterSurface::kTwipsPerPixel; }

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
}  // namespace

RasterSurface::RasterSurface(QSize screen_pixels) : screen_(screen_pixels) {}

void RasterSurface::Bind(QImage* image) {
  Q_ASSERT(image == nullptr || image->depth() == 32);
  image_ = image;
}

void RasterSurface::SetScreenSize(QSize screen_pixels) { screen_ = screen_pixels; }

std::uint32_t RasterSurface::ToPixel(Color color) {
  const std::uint32_t r = color & 0xFFU;
  const std::uint32_t g = (color >> 8) & 0xFFU;
  const std::uint32_t b = (color >> 16) & 0xFFU;
  return 0xFF000000U | (r << 16) | (g << 8) | b;
}

float RasterSurface::WindowWidth() const {
  return image_ ? static_cast<float>(image_->width() * kTwipsPerPixel) : 0.0F;
}
float RasterSurface::WindowHeight() const {
  return image_ ? static_cast<float>(image_->height() * kTwipsPerPixel) : 0.0F;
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

void RasterSurface::FillSpan(int row, int first, int last, std::uint32_t pixel) {
  first = std::max(first, 0);
  last = std::min(last, image_->width() - 1);
  if (row < 0 || row >= image_->height() || first > last) return;
  auto* line = reinterpret_cast<std::uint32_t*>(image_->scanLine(row));
  std::fill(line + first, line + last + 1, pixel);
}

// Half-open pixel rectangle [left, right) x [top, bottom), clipped to the image.
void RasterSurface::FillPixels(int left, int top, int right, int bottom, std::uint32_t pixel) {
  top = std::max(top, 0);
  bottom = std::min(bottom, image_->height());
  for (int row = top; row < bottom; ++row) FillSpan(row, left, right - 1, pixel);
}

void RasterSurface::FillBox(float x1, float y1, float x2, float y2, Color color) {
  if (!image_) return;
  // Rounded to whole pixels on both sides, so boxes that share an edge tile without gaps.
  const auto px = [](float t) { return static_cast<int>(std::lround(ToPixels(t))); };
  FillPixels(px(std::min(x1, x2)), px(std::min(y1, y2)), px(std::max(x1, x2)),
             px(std::max(y1, y2)), ToPixel(color));
}

void RasterSurface::DrawLine(float x1, float y1, float x2, float y2, Color color) {
  if (!image_) return;
  const std::uint32_t pixel = ToPixel(color);
  const auto whole = [](float t) { return static_cast<int>(std::floor(ToPixels(t))); };
  if (y1 == y2) {
    const auto [top, bottom] = PenSpan(ToPixels(y1), Pen(), image_->height());
    FillPixels(whole(std::min(x1, x2)), top, whole(std::max(x1, x2)) + 1, bottom + 1, pixel);
  } else if (x1 == x2) {
    const auto [left, right] = PenSpan(ToPixels(x1), Pen(), image_->width());
    FillPixels(left, whole(std::min(y1, y2)), right + 1, whole(std::max(y1, y2)) + 1, pixel);
  } else {
    DrawSlantedLine(x1, y1, x2, y2, color);
  }
}

void RasterSurface::DrawSlantedLine(float x1, float y1, float x2, float y2, Color color) {
  // A view of the same pixels with no device-pixel ratio, so the pen is not scaled by it.
  QImage view(image_->bits(), image_->width(), image_->height(), image_->bytesPerLine(),
              image_->format());
  QPainter painter(&view);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen pen{QColor::fromRgb(ToPixel(color))};
  pen.setWidth(Pen());
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.drawLine(QPointF(ToPixels(x1), ToPixels(y1)), QPointF(ToPixels(x2), ToPixels(y2)));
}

void RasterSurface::DrawCircle(float x, float y, float radius, Color color) {
  if (!image_) return;
  // Every pixel whose centre lies within half a pen width of the circle: one connected pixel
  // ring at pen width 1, found row by row without a general stroker.
  const double cx = ToPixels(x);
  const double cy = ToPixels(y);
  const double r = std::abs(ToPixels(radius));
  const double half = Pen() / 2.0;
  const double outer = r + half;
  const double inner = r - half;
  const std::uint32_t pixel = ToPixel(color);

  const int first_row = std::max(0, static_cast<int>(std::floor(cy - outer)));
  const int last_row = std::min(image_->height() - 1, static_cast<int>(std::ceil(cy + outer)));
  for (int row = first_row; row <= last_row; ++row) {
    const double dy = row + 0.5 - cy;
    const double dy2 = dy * dy;
    if (dy2 >= outer * outer) continue;
    const double xo = std::sqrt(outer * outer - dy2);
    // Columns whose centre c satisfies |c - cx| < xo; and, inside the ring, |c - cx| >= xi.
    const int left_outer = static_cast<int>(std::floor(cx - xo - 0.5)) + 1;
    const int right_outer = static_cast<int>(std::ceil(cx + xo - 0.5)) - 1;
    if (inner > 0 && dy2 < inner * inner) {
      const double xi = std::sqrt(inner * inner - dy2);
      FillSpan(row, left_outer, static_cast<int>(std::floor(cx - xi - 0.5)), pixel);
      FillSpan(row, static_cast<int>(std::ceil(cx + xi - 0.5)), right_outer, pixel);
    } else {
      FillSpan(row, left_outer, right_outer, pixel);
    }
  }
}
