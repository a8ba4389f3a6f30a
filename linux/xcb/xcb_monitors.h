#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "monitor_choice.h"

// The monitors RandR 1.5 reports for the screen (those the user or the desktop made with
// xrandr --setmonitor included), the primary first, each at `scale`; where RandR cannot say,
// the whole screen as one.
std::vector<Monitor> ReadMonitors(xcb_connection_t* connection, const xcb_screen_t& screen,
                                  double scale);

// The monitor under the mouse pointer, if any.
std::optional<std::size_t> PointerMonitor(xcb_connection_t* connection, const xcb_screen_t& screen,
                                          const std::vector<Monitor>& monitors);
