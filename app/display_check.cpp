/*
 * Covers the start of the toolkit in two stages. DisplayAvailable looks only at the environment
 * and the arguments, without connecting; the guard then installs a message handler that queues
 * messages in g_held and turns a fatal one into an exit with status 1. Release reinstates the
 * earlier handler and replays the queue in order. The handler is a plain function, so its state is
 * in globals and only one guard may be live at a time.
 */
#include "display_check.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}
}  // namespace

bool DisplayAvailable(int argc, const char* const* argv) {
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i) {
    // Qt reads "--platform" as "-platform"; "-display" names the X server instead of DISPLAY.
    const char* option = std::strncmp(argv[i], "--", 2) == 0 ? argv[i] + 1 : argv[i];
    if (std::strcmp(option, "-platform") == 0 || std::strcmp(option, "-display") == 0) return true;
  }
  return false;
}

namespace {
struct HeldMessage {
  QtMsgType type;
  QString text;
};

QtMessageHandler g_previous_handler = nullptr;
std::vector<HeldMessage>* g_held = nullptr;

void HoldOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "vistrel: could not open the display%s%s\n", display ? " " : "",
                 display ? display : "");
    // Returning from the handler of a fatal message would let Qt abort; _Exit ends at once and
    // runs no destructors of the half-built application.
    std::_Exit(1);
  }
  if (g_held) {
    g_held->push_back({type, text});
  } else if (g_previous_handler) {
    g_previous_handler(type, context, text);
  }
}
}  // namespace

DisplayConnectionGuard::DisplayConnectionGuard() {
  g_held = new std::vector<HeldMessage>;
  g_previous_handler = qInstallMessageHandler(HoldOrFail);
}

void DisplayConnectionGuard::Release() {
  // main calls this and the destructor calls it again; a second pass would dereference the null
  // g_held.
  if (released_) return;
  released_ = true;
  qInstallMessageHandler(g_previous_handler);
  std::unique_ptr<std::vector<HeldMessage>> held(g_held);
  g_held = nullptr;
  for (const HeldMessage& m : *held) {
    const QMessageLogContext context;
    if (g_previous_handler) {
      g_previous_handler(m.type, context, m.text);
    } else {
      qt_message_output(m.type, context, m.text);
    }
  }
}
