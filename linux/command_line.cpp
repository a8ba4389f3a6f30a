#include "command_line.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "vistrel_version.h"

namespace {
constexpr std::string_view kHelp =
    "Usage: vistrel [--screen NAME | --list-screens | --help | --version] [Qt options]\n"
    "\n"
    "Full-screen test patterns for checking a display. Vistrel covers the screen with one\n"
    "black window; compose the test picture from the keyboard.\n"
    "\n"
    "Keys:\n"
    "  1              Full grid (rows and columns)\n"
    "  2              Grid rows (horizontal lines)\n"
    "  3              Grid columns (vertical lines)\n"
    "  4              Concentric circles: a large set in the centre, a small set in each "
    "quarter\n"
    "  5              Sixteen colour bars\n"
    "  6              Whole screen in one colour; each press steps to the next of the sixteen "
    "colours\n"
    "  7              Pixel check: a black and white checkerboard of single pixels\n"
    "  8              Gradients: grey, red, green and blue ramps from 0 to 255\n"
    "  9              Levels: the darkest greys (0 to 15) over the brightest (240 to 255)\n"
    "  Shift+1 ... 9  Switch that pattern off, when the press types no digit\n"
    "  Ctrl+1 ... 9   Switch that pattern off, on every keyboard layout\n"
    "  + / -          Line width up / down (1 to 10 pixels, wrapping around)\n"
    "  ] / [          More / fewer grid divisions (2 to 60, wrapping around)\n"
    "  d              Defaults: line width 2, 20 divisions\n"
    "  F1             Help page in your web browser\n"
    "  q              Quit\n"
    "\n"
    "Keys act on the character they type, wherever the keyboard layout puts it. Switching off\n"
    "goes by the first nine keys of the digit row: on layouts that type the digits with Shift\n"
    "(French, Belgian, Czech, Programmer Dvorak) Shift+key types the digit and switches its\n"
    "pattern on, so use Ctrl+key to switch it off. A key that types a letter of another\n"
    "alphabet (Russian, Greek...) acts as the key in its place on a US keyboard.\n"
    "\n"
    "Options:\n"
    "  --screen NAME  Open on this monitor: a name from --list-screens, or its number\n"
    "                 (without it: the monitor under the mouse pointer on X11, the\n"
    "                 desktop's choice on Wayland)\n"
    "  --list-screens Show each monitor's number, name, size in pixels, position and\n"
    "                 scale, and exit\n"
    "  --help         Show this help and exit\n"
    "  --version      Show the version and exit\n"
    "\n"
    "Qt's own options are passed on to it, among them -platform NAME and -display NAME\n"
    "(see vistrel(1) for the full list). The window covers its monitor whatever\n"
    "-geometry or -qwindowgeometry asks for.\n";

int UsageError(std::ostream& err, const std::string& message) {
  err << "vistrel: " << message << " (see 'vistrel --help')\n";
  return kUsageErrorStatus;
}
}  // namespace

std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, std::ostream& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      out << kHelp;
      return 0;
    }
    if (arg == "--version") {
      out << "Vistrel " << kVistrelVersion << '\n';
      return 0;
    }
  }
  return std::nullopt;
}

std::variant<AppOptions, int> ReadAppOptions(int argc, const char* const* argv, std::ostream& err) {
  constexpr std::string_view kScreen = "--screen";
  AppOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--list-screens") {
      options.list_screens = true;
    } else if (arg == kScreen || arg.starts_with("--screen=")) {
      std::string_view value;
      if (arg != kScreen) {
        value = arg.substr(kScreen.size() + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      if (value.empty()) {
        return UsageError(err, "option '--screen' needs a monitor's name or number");
      }
      options.screen = std::string(value);
    } else {
      return UsageError(err, "unknown argument '" + std::string(arg) + "'");
    }
  }
  return options;
}

void DropWindowGeometryOptions(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Qt takes its options with one dash or two, each followed by its value.
    if (arg == "-geometry" || arg == "--geometry" || arg == "-qwindowgeometry" ||
        arg == "--qwindowgeometry") {
      ++i;
      continue;
    }
    argv[kept++] = argv[i];
  }
  if (kept < argc) argv[kept] = nullptr;
  argc = std::min(argc, kept);
}
