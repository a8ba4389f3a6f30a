/*
 * Runs the start-up checks from the cheapest on: arguments, then signs of a display, then the
 * connection itself, and last the window. Each of them can end the program before the next begins.
 */
#include <QApplication>
#include <cstdio>
#include <iostream>

#include "command_line.h"
#include "display_check.h"
#include "session_bus.h"
#include "vistrel_app.h"
#include "vistrel_version.h"

int main(int argc, char* argv[]) {
  if (const std::optional<int> status = HandleCommandLine(argc, argv, std::cout, std::cerr)) {
    return *status;
  }
  if (!DisplayAvailable(argc, argv)) {
    std::fputs("vistrel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
    return 1;
  }
  KeepSessionBusFromAutolaunching();
  // Must come before the QApplication, whose constructor opens the display and may raise the fatal
  // message the guard handles.
  DisplayConnectionGuard guard;
  QApplication application(argc, argv);
  guard.Release();
  QApplication::setApplicationVersion(QString::fromLatin1(kVistrelVersion));
  // Lets a Wayland compositor match the window to vistrel.desktop and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("vistrel"));
  return RunVistrel();
}
