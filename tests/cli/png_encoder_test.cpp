// The encoder against libpng's reading: every pixel back as it went in, whatever the channel
// order, the stride, the fourth byte and the mix of rows.
#include "png_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "png_pixels.h"

namespace {
// Pixels in memory as a caller hands them over, with room for a wider stride.
struct Picture {
  std::vector<std::uint8_t> bytes;
  PixelRows rows;
};

enum class Content {
  kNoise,         // no two rows alike, the fourth byte too
  kRepeatedRows,  // runs of equal rows with small changes between them
  kOneColour,     // but for the fourth byte, which the encoder must not look at
};

Picture Make(int width, int height, std::ptrdiff_t padding, ChannelOrder order, Content content) {
  Picture picture;
  const std::ptrdiff_t stride = width * 4 + padding;
  picture.bytes.resize(static_cast<std::size_t>(stride * height));
  std::mt19937 random(static_cast<unsigned>(width * 31 + height));
  std::vector<std::uint8_t> previous(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.bytes.data() + stride * y;
    for (int i = 0; i < width * 4; ++i) {
      const std::uint8_t noise = static_cast<std::uint8_t>(random());
      switch (content) {
        case Content::kNoise:
          row[i] = noise;
          break;
        case Content::kRepeatedRows:
          // Runs of equal rows; where a run starts, a few bytes change from the row above, so
          // that the row is best told by its difference from that one; now and then only the
          // last pixel changes.
          row[i] = previous[static_cast<std::size_t>(i)];
          if (y % 5 == 0 && i % 7 == 0) row[i] = noise;
          if (y % 7 == 3 && i == width * 4 - 2) ++row[i];
          break;
        case Content::kOneColour:
          row[i] = i % 4 == 0 ? 0x12 : i % 4 == 1 ? 0x9a : i % 4 == 2 ? 0xfe : noise;
          break;
      }
      previous[static_cast<std::size_t>(i)] = row[i];
    }
    for (std::ptrdiff_t i = width * 4; i < stride; ++i) row[i] = 0xee;  // never read
  }
  picture.rows = {picture.bytes.data(), stride, width, height, order};
  return picture;
}

struct Case {
  const char* name;
  int width;
  int height;
  std::ptrdiff_t padding;
  ChannelOrder order;
  Content content;
};

TEST(PngEncoderTest, DecodesToTheSamePixelsAsOpaqueRgb) {
  const Case cases[] = {
      {"one pixel", 1, 1, 0, ChannelOrder::kBgra, Content::kNoise},
      {"noise, odd width, wider stride", 17, 9, 12, ChannelOrder::kBgra, Content::kNoise},
      {"noise, RGBA", 33, 8, 0, ChannelOrder::kRgba, Content::kNoise},
      {"repeated rows", 64, 40, 4, ChannelOrder::kBgra, Content::kRepeatedRows},
      {"repeated rows, RGBA", 23, 31, 0, ChannelOrder::kRgba, Content::kRepeatedRows},
      {"one colour", 300, 200, 0, ChannelOrder::kBgra, Content::kOneColour},
      // More compressed data than one IDAT chunk holds.
      {"noise over several chunks", 400, 300, 0, ChannelOrder::kBgra, Content::kNoise},
  };
  for (const Case& c : cases) {
    const Picture picture = Make(c.width, c.height, c.padding, c.order, c.content);
    SCOPED_TRACE(c.name);
    std::string png = "left over from before";
    EncodePng(picture.rows, png);
    const DecodedPng decoded = DecodePng(png);
    EXPECT_TRUE(SamePixels(decoded, picture.rows));
    EXPECT_FALSE(decoded.has_alpha);
  }
}

// Test pictures are nearly all runs: they must come out small, not merely correct (deflate can
// make no less than a thousandth of them).
TEST(PngEncoderTest, PicturesOfRunsComeOutSmall) {
  const Picture picture = Make(1920, 1080, 0, ChannelOrder::kBgra, Content::kOneColour);
  std::string png;
  EncodePng(picture.rows, png);
  EXPECT_LT(png.size(), 1920U * 1080 * 3 / 500);
}
}  // namespace
