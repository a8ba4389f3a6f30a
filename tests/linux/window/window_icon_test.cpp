// The icon's own PNG decoder against the toolkit's reader.
#include "window_icon.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

TEST(DecodePng, SamePixelsAsTheToolkitsReader) {
  QFile file(QStringLiteral(VISTREL_ICON_PNG));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  const QImage decoded = DecodePng(data);
  const QImage expected = QImage::fromData(data, "PNG").convertToFormat(QImage::Format_RGBA8888);
  ASSERT_FALSE(expected.isNull());
  ASSERT_EQ(decoded.size(), expected.size());
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      ASSERT_EQ(decoded.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
    }
  }
  // Cut short or no PNG at all: nothing, and no crash.
  EXPECT_TRUE(DecodePng(data.left(data.size() / 2)).isNull());
  EXPECT_TRUE(DecodePng(QByteArray("GIF89a")).isNull());
  EXPECT_TRUE(DecodePng(QByteArray()).isNull());
}

}  // namespace
