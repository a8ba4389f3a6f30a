#include <QGuiApplication>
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
  DisplayConnectionGuard guard;
  // Takes Qt's own options out of argc and argv; what is left is ours or refused.
  QGuiApplication application(argc, argv);
  guard.Release();
  const std::variant<AppOptions, int> options = ReadAppOptions(argc, argv, std::cerr);
  if (const int* status = std::get_if<int>(&options)) return *status;
  QGuiApplication::setApplicationVersion(QString::fromLatin1(kVistrelVersion));
  // Lets a Wayland compositor match the window to vistrel.desktop and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("vistrel"));
  return RunVistrel(std::get<AppOptions>(options), std::cout, std::cerr);
}
