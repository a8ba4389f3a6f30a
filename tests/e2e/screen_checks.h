#pragma once

// Pixel questions the end-to-end tests ask of a screenshot.

#include <QImage>
#include <QRect>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

inline constexpr QRgb kBlack = 0xFF000000U;
inline constexpr QRgb kWhite = 0xFFFFFFFFU;

// The sixteen palette colours as screen pixels, in palette order.
const std::vector<QRgb>& PaletteRgb();

// The hint's text colour and its anti-aliased edges on black: red only.
bool IsHintRed(QRgb pixel);

// How many pixels of `area` satisfy `match`; templates, as they run over millions of pixels.
template <typename Match>
int CountPixels(const QImage& image, const QRect& area, Match match) {
  const QRect r = area.intersected(image.rect());
  int count = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) count += match(line[x]) ? 1 : 0;
  }
  return count;
}

// Bounding box of the pixels for which `match` holds (an empty rect if none).
template <typename Match>
QRect BoundingBox(const QImage& image, Match match) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (!match(line[x])) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
// The first pixel that is not `colour`, as "(x, y) = #rrggbb", or empty if all are.
std::string FirstPixelNot(const QImage& image, QRgb colour);

// Where a screenshot and the picture it should be differ: "none", "sizes 1920x1080 and 1280x720",
// or how many pixels differ and the rectangle that holds them.
std::string DescribeDifference(const QImage& shot, const QImage& expected);

// Sixteen bars of W / 16 in palette order, full height, exact to the pixel: empty when the
// screen shows them, else the first pixel that is wrong.
std::string CheckBars(const QImage& image);

// A stretch of consecutive white pixels along a row or a column.
struct Run {
  int start;
  int length;
  int End() const { return start + length; }
};
std::vector<Run> WhiteRunsInRow(const QImage& image, int y);
std::vector<Run> WhiteRunsInColumn(const QImage& image, int x);

// Saves a screenshot for a person to look at after a failure; returns where it went.
// E2E_SCREENSHOT_DIR chooses the folder (default: e2e-screenshots in the working directory).
std::string SaveScreenshot(const QImage& image, const std::string& name);

}  // namespace e2e
