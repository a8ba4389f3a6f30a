/*
 * Looks up a colour in a fixed table by its index.
 */
#include "palette_colour.h"

#include <array>
#include <cassert>

namespace {
constexpr Colour Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // Red sits in the low byte: Rgb(0, 0, 128) gives 0x800000.
  return r | (g << 8) | (b << 16);
}

constexpr std::array<Colour, kPaletteSize> kPalette = {
    Rgb(0, 0, 0),       Rgb(0, 0, 128),   Rgb(0, 128, 0),   Rgb(0, 128, 128),
    Rgb(128, 0, 0),     Rgb(128, 0, 128), Rgb(128, 128, 0), Rgb(192, 192, 192),
    Rgb(128, 128, 128), Rgb(0, 0, 255),   Rgb(0, 255, 0),   Rgb(0, 255, 255),
    Rgb(255, 0, 0),     Rgb(255, 0, 255), Rgb(255, 255, 0), Rgb(255, 255, 255),
};
}  // namespace

Colour PaletteColour(std::int16_t index) {
  // With NDEBUG the assert is gone, but at() still throws for 16 or -1.
  assert(index >= 0 && index < kPaletteSize);
  return kPalette.at(static_cast<std::size_t>(index));
}
