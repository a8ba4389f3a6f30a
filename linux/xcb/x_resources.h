#pragma once

#include <optional>
#include <string_view>

// The screen's density as the desktop sets it for X11 programs: the Xft.dpi resource in the root
// window's RESOURCE_MANAGER text ("Xft.dpi:\t144"), as a multiple of 96 dots per inch. Nothing
// where the resource is not set or is not a positive whole number, as the toolkits read it;
// the density is then 1.
std::optional<double> XftDensity(std::string_view resources);
