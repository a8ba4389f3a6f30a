#include "vistrel_app.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>
#include <QVersionNumber>
#include <cmath>
#include <memory>
#include <ostream>

#include "pattern_window.h"
#include "qt_app_info.h"
#include "qt_message_box.h"
#include "qt_process_starter.h"
#include "screen_choice.h"
#if VISTREL_WAYLAND_NATIVE
#include "wayland_activation.h"
#endif
#include "wayland_outputs.h"
#include "x11_window_background.h"

namespace {
// How long a window at its output's whole scale may wait for the fractional one.
constexpr qint64 kFractionalScaleSettleMs = 1000;

// Where the pointer is, on X11; a Wayland client cannot know it, and the compositor places the
// window there itself.
QScreen* PointerScreen() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  return QGuiApplication::screenAt(QCursor::pos());
}

}  // namespace

int RunVistrel(const AppOptions& options, std::ostream& out, std::ostream& err) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  std::vector<MonitorInfo> monitors = DescribeScreens(screens);
  // Qt 6.4 rounds a fractional scale up: the compositor's own modes tell the true pixels. Read
  // once, for the listing, the choice and the notice.
  const std::vector<WaylandOutputMode> modes =
      QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
          ? ReadWaylandOutputModes()
          : std::vector<WaylandOutputMode>{};
  for (qsizetype i = 0; i < screens.size(); ++i) {
    const int logical_width = screens[i]->geometry().width();
    for (const WaylandOutputMode& mode : modes) {
      if (mode.name != monitors[i].name || mode.pixels.isEmpty() || logical_width <= 0) continue;
      monitors[i].pixels = mode.pixels;
      monitors[i].scale = std::round(100.0 * mode.pixels.width() / logical_width) / 100.0;
    }
  }
  if (options.list_screens) {
    out << MonitorListing(monitors);
    return 0;
  }
  QScreen* screen = PointerScreen();
  if (options.screen) {
    const auto found = FindMonitor(monitors, *options.screen);
    if (const auto* refusal = std::get_if<std::string>(&found)) {
      err << *refusal << '\n';
      return kUsageErrorStatus;
    }
    screen = screens[static_cast<qsizetype>(std::get<std::size_t>(found))];
  }

  QtProcessStarter processes;
  QtMessageBox messages;
  QtAppInfo app;
  PatternWindow window(PlatformServices{processes, messages, app}, screen);
  window.SetBlackUntilPresented(SetBlackWindowBackground(window));
  window.showFullScreen();
  // Qt gives -geometry and -qwindowgeometry to the first window it shows, which may also move it
  // to another monitor: the window goes back to covering its own.
  if (screen && window.screen() != screen) window.setScreen(screen);
  if (window.screen() && window.geometry() != window.screen()->geometry()) {
    window.setGeometry(window.screen()->geometry());
  }
  window.requestActivate();
#if VISTREL_WAYLAND_NATIVE
  // Qt asks for the keyboard on Wayland only with a serial of an input event, and there is none
  // yet: the window asks itself once it is mapped.
  window.AfterFirstFrame([&window] { ActivateWaylandWindow(window); });
#endif
  // Qt 6.4 follows an output's logical size but not always its pixels.
  std::unique_ptr<WaylandOutputWatch> output_watch;
  if (!modes.empty()) {
    output_watch = std::make_unique<WaylandOutputWatch>();
    QObject::connect(output_watch.get(), &WaylandOutputWatch::Changed, &window,
                     &PatternWindow::FollowScreen);
    // Qt 6.4 on Wayland draws at a whole scale and leaves a fractional one to the compositor,
    // which stretches the picture: lines come out too thick or vanish, and must not be blamed on
    // the panel. Where no presenter of ours can give the output's own pixels, the user is told.
    // Qt 6.5 and later take a fractional scale from the compositor, but only once the window is
    // on its output: until then, and for a moment after a change of scale, the window draws at
    // the output's whole scale. Such a picture is given a moment to settle before it is called
    // inexact; if it does not, the notice comes all the same.
    const bool scale_settles = QLibraryInfo::version() >= QVersionNumber(6, 5) &&
                               CompositorOffersFractionalScale();
    auto unsettled_since = std::make_shared<std::optional<QElapsedTimer>>();
    window.SetExactnessCheck(
        [&window, scale_settles, unsettled_since](const QScreen& s,
                                                  QSize picture) -> std::optional<std::string> {
          const std::optional<QSize> mode = WaylandOutputPixels(s);
          if (!mode) return std::nullopt;
          std::optional<std::string> notice = ScaleNotice(*mode, s.geometry().size(), picture);
          const bool at_whole_scale = picture == s.geometry().size() * s.devicePixelRatio();
          if (!notice || !scale_settles || !at_whole_scale ||
              !MapsPixelForPixel(*mode, s.geometry().size())) {
            unsettled_since->reset();
            return notice;
          }
          if (!*unsettled_since) unsettled_since->emplace().start();
          const qint64 left = kFractionalScaleSettleMs - (*unsettled_since)->elapsed();
          if (left <= 0) return notice;
          QTimer::singleShot(left + 1, &window, [&window] { window.RecheckExactness(); });
          return std::nullopt;
        },
        err);
  }
  return QGuiApplication::exec();
}
