#include "command_line.h"

#include <string_view>

#include "vistrel_version.h"

namespace {
constexpr std::wstring_view kHelp =
    L"Usage: vistrel [--screen NAME | --list-screens | --help | --version]\n"
    L"\n"
    L"Full-screen test patterns for checking a display. Vistrel covers the screen with one\n"
    L"black window; compose the test picture from the keyboard.\n"
    L"\n"
    L"Keys:\n"
    L"  1              Full grid (rows and columns)\n"
    L"  2              Grid rows (horizontal lines)\n"
    L"  3              Grid columns (vertical lines)\n"
    L"  4              Concentric circles: a large set in the centre, a small set in each "
    L"quarter\n"
    L"  5              Sixteen colour bars\n"
    L"  6              Whole screen in one colour; each press steps to the next of the sixteen "
    L"colours\n"
    L"  7              Pixel check: a black and white checkerboard of single pixels\n"
    L"  8              Gradients: grey, red, green and blue ramps from 0 to 255\n"
    L"  9              Levels: the darkest greys (0 to 15) over the brightest (240 to 255)\n"
    L"  Shift+1 ... 9  Switch that pattern off, when the press types no digit\n"
    L"  Ctrl+1 ... 9   Switch that pattern off, on every keyboard layout\n"
    L"  + / -          Line width up / down (1 to 10 pixels, wrapping around)\n"
    L"  ] / [          More / fewer grid divisions (2 to 60, wrapping around)\n"
    L"  d              Defaults: line width 2, 20 divisions\n"
    L"  F1             Help page in your web browser\n"
    L"  q              Quit\n"
    L"\n"
    L"Keys act on the character they type, wherever the keyboard layout puts it. Switching off\n"
    L"goes by the first nine keys of the digit row: on layouts that type the digits with Shift\n"
    L"(French, Belgian, Czech) Shift+key types the digit and switches its pattern on, so use\n"
    L"Ctrl+key to switch it off. A key that types a letter of another alphabet (Russian,\n"
    L"Greek...) acts as the key in its place on a US keyboard.\n"
    L"\n"
    L"Options:\n"
    L"  --screen NAME  Open on this monitor: a name from --list-screens (\\\\.\\DISPLAY1), or\n"
    L"                 its number (without it: the monitor under the mouse pointer)\n"
    L"  --list-screens Show each monitor's number, name, size in pixels, position and\n"
    L"                 scale, and exit\n"
    L"  --help         Show this help and exit\n"
    L"  --version      Show the version and exit\n";

std::wstring Refusal(const std::wstring& message) {
  return L"vistrel: " + message + L" (see 'vistrel --help')";
}
}  // namespace

std::variant<AppOptions, std::wstring> ReadAppOptions(const std::vector<std::wstring>& args) {
  constexpr std::wstring_view kScreen = L"--screen";
  AppOptions options;
  // --help and --version are answered whatever else is given, as on Linux.
  for (const std::wstring& arg : args) {
    if (arg == L"--help" || arg == L"--version") {
      options.info = arg == L"--help" ? InfoRequest::kHelp : InfoRequest::kVersion;
      return options;
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring_view arg = args[i];
    if (arg == L"--list-screens") {
      options.list_screens = true;
    } else if (arg == kScreen || arg.starts_with(L"--screen=")) {
      std::wstring_view value;
      if (arg != kScreen) {
        value = arg.substr(kScreen.size() + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      if (value.empty()) return Refusal(L"option '--screen' needs a monitor's name or number");
      options.screen = std::wstring(value);
    } else {
      return Refusal(L"unknown argument '" + std::wstring(arg) + L"'");
    }
  }
  return options;
}

std::wstring UsageText() { return std::wstring(kHelp); }

std::wstring VersionText() {
  std::wstring text = L"Vistrel ";
  for (const char* c = kVistrelVersion; *c != '\0'; ++c) text += static_cast<wchar_t>(*c);
  return text + L"\n";
}
