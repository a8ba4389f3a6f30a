#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How the bytes of one pixel lie in memory: four a pixel, the fourth unused.
enum class ChannelOrder { kBgra, kRgba };

// A picture in memory: rows top to bottom, stride bytes apart.
struct PixelRows {
  const std::uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  ChannelOrder order = ChannelOrder::kBgra;

  const std::uint8_t* Row(int y) const { return pixels + stride * y; }
};

// How the compressor works: 1 to 9 are zlib's levels, from the quickest to the smallest; runs
// only (zlib's run-length strategy, which the filtering leaves most to do) is quicker than any,
// and smaller for pictures of lines and areas. stb's compressor, used without zlib, takes 5 to 9
// as how hard it searches, and its default for runs only.
inline constexpr int kPngRunsOnly = 0;
inline constexpr int kPngDefaultEffort = kPngRunsOnly;

// Writes the picture as an opaque 8-bit RGB PNG into png, replacing what was there. Throws
// std::bad_alloc when the memory runs out.
void EncodePng(const PixelRows& picture, std::string& png, int effort = kPngDefaultEffort);
