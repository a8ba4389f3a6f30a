#include "png_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "run_deflate.h"

namespace {
constexpr std::size_t kRgb = 3;
// Big enough that the chunk headers cost nothing, small enough to stay in the cache.
constexpr std::size_t kIdatSize = 256 * 1024;

class Crc32 {
 public:
  static std::uint32_t Of(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
      std::array<std::uint32_t, 256> t{};
      for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        t[n] = c;
      }
      return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
  }
};

void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void AppendChunk(std::string& png, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size) {
  AppendBigEndian(png, static_cast<std::uint32_t>(size));
  const std::size_t start = png.size();
  png.append(type, 4);
  if (size > 0) png.append(reinterpret_cast<const char*>(data), size);
  AppendBigEndian(png,
                  Crc32::Of(reinterpret_cast<const std::uint8_t*>(png.data() + start), size + 4));
}

void AppendIdat(std::string& png, const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at < size; at += kIdatSize) {
    AppendChunk(png, "IDAT", data + at, std::min(kIdatSize, size - at));
  }
}

// Each row with the PNG filter that leaves the smallest bytes, as libpng chooses: a row like the
// one above becomes zeros (Up), a row of one colour nearly zeros (Sub). Average and Paeth gain
// nothing on test pictures and cost the most.
class RowFilter {
 public:
  explicit RowFilter(const PixelRows& picture)
      : picture_(picture),
        bytes_(static_cast<std::size_t>(picture.width) * kRgb),
        current_(bytes_),
        prior_(bytes_, 0),
        filtered_(bytes_ + 1) {}

  std::size_t size() const { return filtered_.size(); }

  // Filter type byte and row y filtered; valid until the next call.
  const std::uint8_t* Row(int y) {
    const std::uint8_t* pixels = picture_.Row(y);
    // Most rows of a test picture repeat the one above; they are found before any conversion.
    if (y > 0 && std::memcmp(pixels, picture_.Row(y - 1), bytes_ / kRgb * 4) == 0) {
      if (!zeros_) {
        filtered_[0] = kUp;
        std::fill(filtered_.begin() + 1, filtered_.end(), 0);
        zeros_ = true;
      }
      return filtered_.data();
    }
    std::swap(current_, prior_);  // the last row converted is the one above, or one just like it
    ToRgb(pixels);
    Choose(filtered_.data() + 1);
    zeros_ = false;
    return filtered_.data();
  }

 private:
  static constexpr std::uint8_t kNone = 0;
  static constexpr std::uint8_t kSub = 1;
  static constexpr std::uint8_t kUp = 2;

  // A filtered byte's size as a signed number: small either side of zero packs best.
  static unsigned Cost(std::uint8_t value) { return value < 128 ? value : 256U - value; }

  void ToRgb(const std::uint8_t* pixel) {
    const bool bgra = picture_.order == ChannelOrder::kBgra;
    const int red = bgra ? 2 : 0;
    const int blue = bgra ? 0 : 2;
    std::uint8_t* out = current_.data();
    for (int x = 0; x < picture_.width; ++x, pixel += 4, out += kRgb) {
      out[0] = pixel[red];
      out[1] = pixel[1];
      out[2] = pixel[blue];
    }
  }

  void Choose(std::uint8_t* out) {
    const std::uint8_t* row = current_.data();
    const std::uint8_t* above = prior_.data();
    unsigned none = 0;
    unsigned sub = 0;
    unsigned up = 0;
    for (std::size_t i = 0; i < bytes_; ++i) {
      const std::uint8_t left = i >= kRgb ? row[i - kRgb] : 0;
      none += Cost(row[i]);
      sub += Cost(static_cast<std::uint8_t>(row[i] - left));
      up += Cost(static_cast<std::uint8_t>(row[i] - above[i]));
    }
    if (none <= sub && none <= up) {
      filtered_[0] = kNone;
      std::copy(row, row + bytes_, out);
    } else if (up <= sub) {
      filtered_[0] = kUp;
      for (std::size_t i = 0; i < bytes_; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
      }
    } else {
      filtered_[0] = kSub;
      for (std::size_t i = 0; i < bytes_; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - (i >= kRgb ? row[i - kRgb] : 0));
      }
    }
  }

  const PixelRows& picture_;
  std::size_t bytes_;
  std::vector<std::uint8_t> current_;
  std::vector<std::uint8_t> prior_;
  std::vector<std::uint8_t> filtered_;
  // filtered_ holds an Up row of zeros, the row above over again.
  bool zeros_ = false;
};
}  // namespace

void EncodePng(const PixelRows& picture, std::string& png) {
  png.clear();
  png.append("\x89PNG\r\n\x1a\n", 8);
  std::array<std::uint8_t, 13> header{};
  for (int i = 0; i < 4; ++i) {
    header[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(picture.width >> (24 - 8 * i));
    header[static_cast<std::size_t>(4 + i)] =
        static_cast<std::uint8_t>(picture.height >> (24 - 8 * i));
  }
  header[8] = 8;  // bits a channel
  header[9] = 2;  // RGB; compression, filter method and interlace stay 0
  AppendChunk(png, "IHDR", header.data(), header.size());

  RowFilter rows(picture);
  // Row by row into IDAT chunks: no copy of the whole picture is ever made.
  RunDeflate deflate(
      [&png](const std::uint8_t* data, std::size_t size) { AppendIdat(png, data, size); });
  for (int y = 0; y < picture.height; ++y) deflate.Add(rows.Row(y), rows.size());
  deflate.Finish();
  AppendChunk(png, "IEND", nullptr, 0);
}
