#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QScreen;

// A monitor as the user chooses it: the name Qt reports, its size in device pixels, its
// position on the desktop and its scale.
struct MonitorInfo {
  std::string name;
  QSize pixels;
  QPoint position;
  double scale = 1.0;
};

std::vector<MonitorInfo> DescribeScreens(const QList<QScreen*>& screens);

// One line per monitor: "1: HDMI-1, 1920x1080 pixels at 0,0, scale 1".
std::string MonitorListing(const std::vector<MonitorInfo>& monitors);

// The index of the monitor that --screen names: by its name, else by its number in the listing
// (from 1). Otherwise the one-line refusal, naming the choices.
std::variant<std::size_t, std::string> FindMonitor(const std::vector<MonitorInfo>& monitors,
                                                   const std::string& wanted);

// The notice for a screen on which the picture cannot be exact to the pixel: the compositor
// shows `logical` points in `mode` pixels, but the picture has `picture` pixels and the
// compositor stretches it. Nothing when the two agree.
std::optional<std::string> ScaleNotice(QSize mode, QSize logical, QSize picture);

// Whether a buffer of `mode` pixels shown on `logical` points is scaled by one factor in both
// directions, so that the compositor maps it onto the screen's pixels one to one. Not so where
// the scale left the logical size a fraction of a point off (1920x1080 at 175 %: 1097x617).
bool MapsPixelForPixel(QSize mode, QSize logical);
