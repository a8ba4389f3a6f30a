#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "pixel_buffer.h"

// A monitor as the user chooses it, whatever the window system: the name it reports, its size
// in device pixels, its position on the desktop and its scale.
struct Monitor {
  std::string name;
  PixelSize pixels;
  PixelPoint position;
  double scale = 1.0;
};

// One line per monitor: "1: HDMI-1, 1920x1080 pixels at 0,0, scale 1".
std::string ListMonitors(const std::vector<Monitor>& monitors);

// The index of the monitor that --screen names: by its name, else by its number in the listing
// (from 1). Otherwise the one-line refusal, naming the choices.
std::variant<std::size_t, std::string> ChooseMonitor(const std::vector<Monitor>& monitors,
                                                     const std::string& wanted);
