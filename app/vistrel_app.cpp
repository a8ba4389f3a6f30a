#include "vistrel_app.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <ostream>

#include "pattern_window.h"
#include "qt_app_info.h"
#include "qt_message_box.h"
#include "qt_process_starter.h"
#include "screen_choice.h"

namespace {
// Where the pointer is, on X11; a Wayland client cannot know it, and the compositor places the
// window there itself.
QScreen* PointerScreen() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  return QGuiApplication::screenAt(QCursor::pos());
}
}  // namespace

int RunVistrel(const AppOptions& options, std::ostream& out, std::ostream& err) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  const std::vector<MonitorInfo> monitors = DescribeScreens(screens);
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
  window.showFullScreen();
  // Qt gives -geometry and -qwindowgeometry to the first window it shows, which may also move it
  // to another monitor: the window goes back to covering its own.
  if (screen && window.screen() != screen) window.setScreen(screen);
  if (window.screen() && window.geometry() != window.screen()->geometry()) {
    window.setGeometry(window.screen()->geometry());
  }
  window.requestActivate();
  return QGuiApplication::exec();
}
