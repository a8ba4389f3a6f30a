#pragma once

#include <QSize>
#include <optional>
#include <string>
#include <vector>

// A Wayland output as the compositor drives it: its name and the pixels of its current mode,
// turned as the output is turned.
struct WaylandOutputMode {
  std::string name;
  QSize pixels;
};

// Read on a connection of our own to the compositor that WAYLAND_DISPLAY names, because Qt 6.4
// reports only the output's logical size and a whole scale. Empty when none can be read.
std::vector<WaylandOutputMode> ReadWaylandOutputModes();

class QScreen;

// The pixels of the screen's current mode where it is a Wayland output, read afresh; nothing on
// other platforms or when the compositor does not say.
std::optional<QSize> WaylandOutputPixels(const QScreen& screen);
