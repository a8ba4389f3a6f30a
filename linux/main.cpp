#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <variant>

#include "command_line.h"
#include "display_check.h"
#include "session_bus.h"
#include "utf8_locale.h"
#include "vistrel_app.h"
#include "vistrel_version.h"

int main(int argc, char* argv[]) {
  if (const std::optional<int> status = AnswerInfoOptions(argc, argv, std::cout)) {
    return *status;
  }
  KeepSessionBusFromAutolaunching();
  PreferUtf8CharacterType();
  LeaveOutWaylandClientBuffers();
  DropWindowGeometryOptions(argc, argv);
  DisplayConnectionGuard guard;
  // Takes Qt's own options out of argc and argv; what is left is ours or refused.
  QGuiApplication application(argc, argv);
  guard.Release();
  const std::variant<AppOptions, int> options = ReadAppOptions(argc, argv, std::cerr);
  if (const int* status = std::get_if<int>(&options)) return *status;
  QGuiApplication::setApplicationVersion(QString::fromLatin1(kVistrelVersion));
  // Lets a Wayland compositor match the window to vistrel.desktop and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("vistrel"));
  const int status = RunVistrel(std::get<AppOptions>(options), std::cout, std::cerr);
#ifndef VISTREL_SANITIZED
  // Now and then Qt's Wayland connection never finishes closing (its event thread waits in a
  // read that no one completes) and the process outlives its window. Nothing is left to save:
  // the process ends here. Sanitizer builds go through the teardown for their leak check.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    std::fflush(nullptr);  // the streams share stdio's buffers
    std::_Exit(status);
  }
#endif
  return status;
}
