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

// Where the compositor names no mode for the screen: the picture may be stretched, and nothing
// tells.
std::string UnknownModeNotice();

// How a picture reaches a Wayland output that shows `logical` points in `mode` pixels (no mode:
// the compositor did not say), where the toolkit draws at the whole scale `toolkit_scale`.
// `own_buffer` is the size of a buffer of our own to show instead, mapped one buffer pixel per
// output pixel (empty: the toolkit's buffer); `own_buffer_possible` says whether such a buffer
// can be shown at all (built for this Qt, and the compositor offers what it needs).
struct PicturePlan {
  QSize own_buffer;
  std::optional<std::string> notice;
};
PicturePlan PlanPicture(const std::optional<QSize>& mode, QSize logical, int toolkit_scale,
                        bool own_buffer_possible);

// The notice for a picture of `picture` pixels on that output; as ScaleNotice, and the notice
// that the picture may not be exact where the mode is unknown.
std::optional<std::string> PictureNotice(const std::optional<QSize>& mode, QSize logical,
                                         QSize picture);

// The monitor as the compositor drives it: `mode` pixels shown as `logical` points, so the
// scale is the desktop's own (1.5 where the toolkit rounds it up to 2). Unchanged where either
// is unknown.
void TakeTrueMode(MonitorInfo& monitor, QSize mode, QSize logical);

// Whether a buffer of `mode` pixels shown on `logical` points is scaled by one factor in both
// directions, so that the compositor maps it onto the screen's pixels one to one. Not so where
// the scale left the logical size a fraction of a point off (1920x1080 at 175 %: 1097x617).
bool MapsPixelForPixel(QSize mode, QSize logical);
