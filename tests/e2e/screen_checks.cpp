#include "screen_checks.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>

namespace e2e {

const std::vector<QRgb>& PaletteRgb() {
  // qRgb sets alpha to 0xFF, so entries compare equal only to opaque pixels.
  static const std::vector<QRgb> palette = {
      qRgb(0, 0, 0),       qRgb(0, 0, 128),   qRgb(0, 128, 0),   qRgb(0, 128, 128),
      qRgb(128, 0, 0),     qRgb(128, 0, 128), qRgb(128, 128, 0), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 255, 255),
      qRgb(255, 0, 0),     qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255)};
  return palette;
}

bool IsHintRed(QRgb pixel) { return qRed(pixel) > 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0; }

std::string FirstPixelNot(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] != colour) {
        char text[64];
        std::snprintf(text, sizeof text, "(%d, %d) = #%06x", x, y, line[x] & 0xFFFFFFU);
        return text;
      }
    }
  }
  return {};
}

std::string DescribeDifference(const QImage& shot, const QImage& expected) {
  std::ostringstream out;
  if (shot.size() != expected.size()) {
    out << "sizes " << shot.width() << "x" << shot.height() << " and " << expected.width() << "x"
        << expected.height();
    return out.str();
  }
  int count = 0;
  int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
  for (int y = 0; y < shot.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x) {
      if ((a[x] & 0xFFFFFFU) == (b[x] & 0xFFFFFFU)) continue;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (count == 0) return "none";
  out << count << " pixels differ, within x " << left << ".." << right << ", y " << top << ".."
      << bottom;
  return out.str();
}

std::string CheckBars(const QImage& s) {
  const int w = s.width();
  for (int y = 0; y < s.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(s.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      // Multiplying before dividing keeps the bars exact: at width 640, x = 39 gives 624 / 640 = 0
      // and x = 40 gives bar 1.
      const auto bar = static_cast<std::size_t>(x * 16 / w);
      if (line[x] != PaletteRgb()[bar]) {
        std::ostringstream out;
        // std::hex stays in force on the stream, hence std::dec before the bar number.
        out << "pixel (" << x << ", " << y << ") is #" << std::hex << (line[x] & 0xFFFFFFU)
            << ", bar " << std::dec << bar << " should be #" << std::hex
            << (PaletteRgb()[bar] & 0xFFFFFFU);
        return out.str();
      }
    }
  }
  return {};
}

namespace {
std::vector<Run> WhiteRuns(int count, const std::function<QRgb(int)>& pixel) {
  std::vector<Run> runs;
  for (int i = 0; i < count; ++i) {
    if (pixel(i) != kWhite) continue;
    // End() is one past the run, so white at 3, 4 and 7 gives {3, 2} and {7, 1}.
    if (!runs.empty() && runs.back().End() == i) {
      ++runs.back().length;
    } else {
      runs.push_back({i, 1});
    }
  }
  return runs;
}
}  // namespace

std::vector<Run> WhiteRunsInRow(const QImage& image, int y) {
  // Forces alpha to opaque, as kWhite is compared with all 32 bits.
  return WhiteRuns(image.width(), [&](int x) { return image.pixel(x, y) | 0xFF000000U; });
}

std::vector<Run> WhiteRunsInColumn(const QImage& image, int x) {
  return WhiteRuns(image.height(), [&](int y) { return image.pixel(x, y) | 0xFF000000U; });
}

std::string SaveScreenshot(const QImage& image, const std::string& name) {
  const char* dir = std::getenv("E2E_SCREENSHOT_DIR");
  const std::filesystem::path folder = dir != nullptr && *dir != '\0' ? dir : "e2e-screenshots";
  std::error_code error;
  // With an error code this does not throw; a folder that can't be made shows up as a failed save
  // below.
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path path = std::filesystem::absolute(folder / (name + ".png"), error);
  if (!image.save(QString::fromStdString(path.string()), "PNG"))
    return "(could not save " + path.string() + ")";
  return path.string();
}

}  // namespace e2e
