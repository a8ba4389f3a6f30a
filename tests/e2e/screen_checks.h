#pragma once

// Pixel questions the end-to-end tests ask of a screenshot.

#include <QImage>
#include <QRect>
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

// Bounding box of the pixels for which `match` holds (an empty rect if none).
QRect BoundingBox(const QImage& image, const std::function<bool(QRgb)>& match);
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match);
// The first pixel that is not `colour`, as "(x, y) = #rrggbb", or empty if all are.
std::string FirstPixelNot(const QImage& image, QRgb colour);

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
