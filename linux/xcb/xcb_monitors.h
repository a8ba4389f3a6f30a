#pragma once

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "monitor_choice.h"

// RandR's answer on the monitors, asked for and not yet read, so that other questions can wait
// on the server together with it.
struct MonitorsQuestion {
  bool asked = false;
  xcb_randr_query_version_cookie_t version{};
  xcb_randr_get_monitors_cookie_t monitors{};
};
// Sends the question where the server has RandR; waits only for the extension's presence.
MonitorsQuestion AskMonitors(xcb_connection_t* connection, const xcb_screen_t& screen);

// The monitors RandR 1.5 reports for the screen (those the user or the desktop made with
// xrandr --setmonitor included), the primary first, each at `scale`; where RandR cannot say,
// the whole screen as one.
std::vector<Monitor> ReadMonitors(xcb_connection_t* connection, const xcb_screen_t& screen,
                                  const MonitorsQuestion& question, double scale);
std::vector<Monitor> ReadMonitors(xcb_connection_t* connection, const xcb_screen_t& screen,
                                  double scale);

// The monitor under the mouse pointer, if any, from the answer to `pointer`.
std::optional<std::size_t> PointerMonitor(xcb_connection_t* connection,
                                          xcb_query_pointer_cookie_t pointer,
                                          const std::vector<Monitor>& monitors);
