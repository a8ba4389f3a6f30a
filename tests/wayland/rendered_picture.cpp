/*
 * Runs the renderer binary for a reference picture and compares two pictures pixel by pixel. Both
 * picture functions hand their options to one helper, which decodes the PNG the command writes to
 * standard output and returns it with 32-bit pixels, the layout the comparison reads.
 */
#include "rendered_picture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcessEnvironment>
#include <vector>

#include "vistrel_on_xvfb.h"

namespace wayland {

namespace {
QImage RenderedWith(QSize size, const std::vector<std::string>& options) {
  std::vector<std::string> argv = {
      VISTREL_RENDER_BINARY, "--size",
      std::to_string(size.width()) + "x" + std::to_string(size.height())};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-o", "-"});
  const auto result = e2e::RunCommand(argv, QProcessEnvironment::systemEnvironment());
  EXPECT_TRUE(result.Ok()) << result.err;
  QImage image;
  // Bytes that are no PNG leave the image null, and converting a null image gives null again.
  image.loadFromData(QByteArray(result.out.data(), static_cast<qsizetype>(result.out.size())),
                     "PNG");
  return image.convertToFormat(QImage::Format_RGB32);
}
}  // namespace

QImage Rendered(QSize size, const std::string& patterns) {
  return RenderedWith(size, {"--patterns", patterns, "--pen", "1", "--grid", "21"});
}

QImage RenderedStart(QSize size, const std::string& scale) {
  return RenderedWith(size, {"--hint", "--scale", scale});
}

int PixelsDiffering(const QImage& a, const QImage& b) {
  // A null image is 0x0, so against a real picture it gives -1, not 0.
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    // The mask drops the top byte, which holds no colour: 0xFF102030 equals 0x00102030.
    for (int x = 0; x < a.width(); ++x) count += (p[x] & 0xFFFFFFU) != (q[x] & 0xFFFFFFU) ? 1 : 0;
  }
  return count;
}

}  // namespace wayland
