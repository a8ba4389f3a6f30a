#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pixel_buffer.h"

// A picture in memory: rows top to bottom, stride bytes apart, four bytes a pixel in the given
// channel order, the fourth unused.
struct PixelRows {
  const std::uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  ChannelOrder order = ChannelOrder::kBgra;

  const std::uint8_t* Row(int y) const { return pixels + stride * y; }
};

// Writes the picture as an opaque 8-bit RGB PNG into png, replacing what was there. Each row
// gets the PNG filter that leaves the smallest bytes, and the result is packed by runs
// (run_deflate.h), which test pictures are made of. Throws std::bad_alloc when the memory runs
// out.
void EncodePng(const PixelRows& picture, std::string& png);
