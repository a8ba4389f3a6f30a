// The Linux program without a toolkit: X11 through libxcb, Wayland through libwayland-client, a
// back end per window system behind WindowBackEnd, one event loop and one session for both.
#include <unistd.h>

#include <climits>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "command_line.h"
#include "event_loop.h"
#include "help_page.h"
#include "help_starter.h"
#include "monitor_choice.h"
#include "pattern_app.h"
#include "user_texts.h"
#include "window_system.h"

namespace {
// The directory of the executable, links resolved, as the kernel reports it.
std::string ApplicationDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : program.substr(0, slash);
}
}  // namespace

int main(int argc, char* argv[]) {
  // Everything about the arguments is settled before any display is opened.
  if (const std::optional<int> status = AnswerInfoOptions(argc, argv, std::cout)) return *status;
  const std::variant<AppOptions, int> read = ReadAppOptions(argc, argv, std::cerr);
  if (const int* status = std::get_if<int>(&read)) return *status;
  const AppOptions& options = std::get<AppOptions>(read);

  EventLoop loop;
  auto connected = ConnectWindowSystem(loop);
  if (const std::string* reason = std::get_if<std::string>(&connected)) {
    std::cerr << NoDisplayText(*reason) << '\n';
    return 1;
  }
  WindowBackEnd& window = *std::get<std::unique_ptr<WindowBackEnd>>(connected);

  const std::vector<Monitor> monitors = window.Monitors();
  if (options.list_screens) {
    std::cout << ListMonitors(monitors);
    return 0;
  }
  std::optional<std::size_t> monitor = window.DefaultMonitor();
  if (options.screen) {
    const auto found = ChooseMonitor(monitors, *options.screen);
    if (const auto* refusal = std::get_if<std::string>(&found)) {
      std::cerr << *refusal << '\n';
      return kUsageErrorStatus;
    }
    monitor = std::get<std::size_t>(found);
  }

  HelpStarter help(loop);
  PatternApp app(loop, window, help, HelpPagePath(ApplicationDirectory()), std::cerr);
  if (!window.Open(monitor, app)) {
    std::cerr << (window.OpenFailure().empty() ? WindowFailureText() : window.OpenFailure())
              << '\n';
    return 1;
  }
  return loop.Run();
}
