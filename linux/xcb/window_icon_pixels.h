#pragma once

#include <cstdint>
#include <span>

// The program's icon as the window carries it in _NET_WM_ICON: its width, its height, then one
// 0xAARRGGBB word per pixel, row by row. Made from resources/vistrel.png when the program is built.
std::span<const std::uint32_t> WindowIconPixels();
