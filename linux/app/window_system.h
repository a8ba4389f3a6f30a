#pragma once

#include <memory>
#include <string>
#include <variant>

#include "event_loop.h"
#include "window_back_end.h"

// The window system to draw on, as the environment names it: Wayland where WAYLAND_DISPLAY is
// set, as the desktops' own toolkits choose, else X11; X11 also where the compositor cannot be
// reached but an X server can. Otherwise why not, in one line.
std::variant<std::unique_ptr<WindowBackEnd>, std::string> ConnectWindowSystem(EventLoop& loop);
