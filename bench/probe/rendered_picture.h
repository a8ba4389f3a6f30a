#pragma once

// The picture a key must leave on the screen, drawn by vistrel-render and read back from its
// PNG: the reference a grabbed frame is compared with.

#include <cstdint>
#include <string>
#include <vector>

class RenderedPicture {
 public:
  // Throws std::runtime_error when vistrel-render fails or its PNG cannot be read.
  RenderedPicture(const std::string& render_program, int width, int height,
                  const std::string& patterns, int color);

  const std::vector<std::uint32_t>& Pixels() const { return pixels_; }  // 0xRRGGBB
  std::uint32_t At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  // Pixels that differ from `other` of the same size.
  long long CountDifferences(const std::vector<std::uint32_t>& other) const;

 private:
  int width_;
  std::vector<std::uint32_t> pixels_;
};
