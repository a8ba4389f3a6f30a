#include "display_check.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr const char* kClientBufferVariable = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
constexpr const char* kNoClientBuffers = "none";
bool client_buffers_left_out = false;

// What Qt says when it finds no integration by the name we gave it.
bool SaysClientBuffersAreMissing(const QMessageLogContext& context, const QString& text) {
  return client_buffers_left_out && qstrcmp(context.category, "qt.qpa.wayland") == 0 &&
         (text.startsWith(QLatin1String("Failed to load client buffer integration: \"none\"")) ||
          text.startsWith(QLatin1String("Available client buffer integrations:")));
}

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
  if (SaysClientBuffersAreMissing(context, text)) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}
}  // namespace

std::string DisplayFailureLine(const char* display, const char* wayland_display) {
  return "vistrel: could not open a display (" + Describe("DISPLAY", display) + ", " +
         Describe("WAYLAND_DISPLAY", wayland_display) + "); Qt reports:";
}

DisplayConnectionGuard::DisplayConnectionGuard() { qInstallMessageHandler(WriteOrFail); }

// After the start, as Qt would write them, less the lines about the integration we left out,
// which Qt gives once the first window is made.
void WriteAllButClientBufferNotes(QtMsgType type, const QMessageLogContext& context,
                                  const QString& text) {
  if (SaysClientBuffersAreMissing(context, text)) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  if (type == QtFatalMsg) std::abort();
}

void DisplayConnectionGuard::Release() {
  if (released_) return;
  released_ = true;
  qInstallMessageHandler(client_buffers_left_out ? WriteAllButClientBufferNotes : nullptr);
}

void LeaveOutWaylandClientBuffers() {
  if (std::getenv(kClientBufferVariable) != nullptr) return;
  ::setenv(kClientBufferVariable, kNoClientBuffers, 1);
  client_buffers_left_out = true;
}
