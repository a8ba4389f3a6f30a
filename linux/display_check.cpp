#include "display_check.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {
std::string Describe(const char* name, const char* value) {
  if (value == nullptr || *value == '\0') return std::string(name) + " not set";
  return std::string(name) + '=' + value;
}

// Stateless on purpose: messages before the failure are written as Qt would write them, and a
// fatal one (Qt has no platform it can start) becomes our line, Qt's text and status 1.
void WriteOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line =
        DisplayFailureLine(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    std::fprintf(stderr, "%s\n%s\n", line.c_str(), qPrintable(text));
    std::fflush(stderr);
    std::_Exit(1);
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}
}  // namespace

std::string DisplayFailureLine(const char* display, const char* wayland_display) {
  return "vistrel: could not open a display (" + Describe("DISPLAY", display) + ", " +
         Describe("WAYLAND_DISPLAY", wayland_display) + "); Qt reports:";
}

DisplayConnectionGuard::DisplayConnectionGuard() { qInstallMessageHandler(WriteOrFail); }

void DisplayConnectionGuard::Release() {
  if (released_) return;
  released_ = true;
  qInstallMessageHandler(nullptr);
}
