#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The order of a pixel's four bytes in memory: B, G, R, A as the desktop's toolkits and window
// systems keep them, R, G, B, A as a browser's canvas does.
enum class ChannelOrder { kBgra, kRgba };

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// Whole pixels [left, right) x [top, bottom) of a picture.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

// 32-bit pixels owned by someone else (the buffer on screen, a band of it, a file's picture),
// rows stride bytes apart.
struct PixelBuffer {
  std::uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  ChannelOrder order = ChannelOrder::kBgra;

  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(pixels + y * stride); }
};

// A picture that owns its pixels, rows packed: for tools that draw without a window, and tests.
class PixelImage {
 public:
  // Throws std::bad_alloc when the memory cannot be had.
  explicit PixelImage(PixelSize size, ChannelOrder order = ChannelOrder::kBgra)
      : size_(size),
        order_(order),
        pixels_(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)) {}

  PixelBuffer Buffer() {
    return {reinterpret_cast<std::uint8_t*>(pixels_.data()),
            static_cast<std::ptrdiff_t>(size_.width) * 4, size_.width, size_.height, order_};
  }
  PixelSize Size() const { return size_; }
  ChannelOrder Order() const { return order_; }
  // The pixel as it lies in memory: its four bytes in the image's channel order.
  std::uint32_t Pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width) +
                   static_cast<std::size_t>(x)];
  }
  const std::uint32_t* Data() const { return pixels_.data(); }
  void Fill(std::uint32_t pixel) { pixels_.assign(pixels_.size(), pixel); }

  bool operator==(const PixelImage&) const = default;

 private:
  PixelSize size_;
  ChannelOrder order_;
  std::vector<std::uint32_t> pixels_;
};
