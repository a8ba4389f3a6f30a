#include "screen_choice.h"

#include <QScreen>
#include <cmath>

#include "monitor_choice.h"
#include "user_texts.h"

std::vector<MonitorInfo> DescribeScreens(const QList<QScreen*>& screens) {
  std::vector<MonitorInfo> monitors;
  for (const QScreen* screen : screens) {
    const qreal scale = screen->devicePixelRatio();
    const QSize size = screen->geometry().size();
    monitors.push_back({screen->name().toStdString(),
                        QSize(qRound(size.width() * scale), qRound(size.height() * scale)),
                        screen->geometry().topLeft(), scale});
  }
  return monitors;
}

namespace {
std::vector<Monitor> Plain(const std::vector<MonitorInfo>& monitors) {
  std::vector<Monitor> plain;
  for (const MonitorInfo& m : monitors) {
    plain.push_back(
        {m.name, {m.pixels.width(), m.pixels.height()}, {m.position.x(), m.position.y()}, m.scale});
  }
  return plain;
}
}  // namespace

std::string MonitorListing(const std::vector<MonitorInfo>& monitors) {
  return ListMonitors(Plain(monitors));
}

std::variant<std::size_t, std::string> FindMonitor(const std::vector<MonitorInfo>& monitors,
                                                   const std::string& wanted) {
  return ChooseMonitor(Plain(monitors), wanted);
}

std::optional<std::string> ScaleNotice(QSize mode, QSize logical, QSize picture) {
  if (mode.isEmpty() || logical.isEmpty()) return std::nullopt;
  // A buffer of the mode's size is exact only where one scale maps the points onto the pixels:
  // Qt 6.5 and later size it by rounding (1097x617 points at 175 % give 1920x1080), and the
  // compositor then resamples it by a quarter pixel.
  if (picture == mode && MapsPixelForPixel(mode, logical)) return std::nullopt;
  const long percent = std::lround(100.0 * mode.width() / logical.width());
  return ScaleNoticeText(percent);
}

bool MapsPixelForPixel(QSize mode, QSize logical) {
  if (mode.isEmpty() || logical.isEmpty()) return false;
  return static_cast<long long>(mode.width()) * logical.height() ==
         static_cast<long long>(mode.height()) * logical.width();
}

std::string UnknownModeNotice() { return UnknownModeNoticeText(); }

PicturePlan PlanPicture(const std::optional<QSize>& mode, QSize logical, int toolkit_scale,
                        bool own_buffer_possible) {
  const QSize toolkit = logical * toolkit_scale;
  PicturePlan plan;
  // At a whole scale above 1 the toolkit's buffer would be exact, but Qt's Wayland backing store
  // takes one more buffer for every frame the compositor still holds (KWin keeps one until it has
  // shown the next); ours are two that wait for it.
  const bool toolkit_exact = mode && toolkit == *mode && toolkit_scale == 1;
  if (mode && own_buffer_possible && !toolkit_exact && MapsPixelForPixel(*mode, logical)) {
    plan.own_buffer = *mode;
  }
  plan.notice = PictureNotice(mode, logical, plan.own_buffer.isEmpty() ? toolkit : *mode);
  return plan;
}

std::optional<std::string> PictureNotice(const std::optional<QSize>& mode, QSize logical,
                                         QSize picture) {
  if (!mode || mode->isEmpty()) return UnknownModeNotice();
  return ScaleNotice(*mode, logical, picture);
}

void TakeTrueMode(MonitorInfo& monitor, QSize mode, QSize logical) {
  if (mode.isEmpty() || logical.isEmpty()) return;
  monitor.pixels = mode;
  monitor.scale = std::round(100.0 * mode.width() / logical.width()) / 100.0;
}
