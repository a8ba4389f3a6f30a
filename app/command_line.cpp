/*
 * Walks the arguments from left to right and settles each one before looking at the next, so the
 * first that asks for text or is wrong decides the outcome. Help and version text go to one stream
 * with status 0, errors to the other with kUsageErrorStatus. Options meant for Qt are matched
 * against the tables below and skipped; argv is only read, so Qt later finds it unchanged. An
 * empty result means that every argument was accepted.
 */
#include "command_line.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>

#include "vistrel_version.h"

namespace {
// Qt's options that take the next argument as their value; -style and -stylesheet also take
// it after "=". Qt accepts each with one or two leading dashes.
constexpr std::string_view kQtValueOptions[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",       "-display",
    "-geometry", "-qwindowgeometry",    "-qwindowicon",   "-qwindowtitle", "-session",
    "-style",    "-stylesheet",
};
// Flags stand alone: the argument after one is examined in its own right.
constexpr std::string_view kQtFlags[] = {"-reverse", "-widgetcount"};
// The equals sign is part of the prefix, which separates -style=fusion from the two-argument form
// in kQtValueOptions.
constexpr std::string_view kQtAttachedValueOptions[] = {"-style=", "-stylesheet="};

constexpr std::string_view kHelp =
    "Usage: vistrel [--help | --version] [Qt options]\n"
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
    "  Shift+1 ... 6  Switch that pattern off, when the press types no digit\n"
    "  Ctrl+1 ... 6   Switch that pattern off, on every keyboard layout\n"
    "  + / -          Line width up / down (1 to 10 pixels, wrapping around)\n"
    "  ] / [          More / fewer grid divisions (2 to 60, wrapping around)\n"
    "  d              Defaults: line width 2, 20 divisions\n"
    "  F1             Help page in your web browser\n"
    "  q              Quit\n"
    "\n"
    "Keys act on the character they type, wherever the keyboard layout puts it. Switching off\n"
    "goes by the first six keys of the digit row: on layouts that type the digits with Shift\n"
    "(French, Belgian, Czech, Programmer Dvorak) Shift+key types the digit and switches its\n"
    "pattern on, so use Ctrl+key to switch it off. A key that types a letter of another\n"
    "alphabet (Russian, Greek...) acts as the key in its place on a US keyboard.\n"
    "\n"
    "Options:\n"
    "  --help         Show this help and exit\n"
    "  --version      Show the version and exit\n"
    "\n"
    "Qt's own options are passed on to it, among them -platform NAME and -display NAME\n"
    "(see vistrel(1) for the full list).\n";

// Taking the array by reference keeps its length in the type, so a table can grow without a count
// to update. The match is exact and case-sensitive.
template <std::size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view arg) {
  return std::find(std::begin(list), std::end(list), arg) != std::end(list);
}

bool HasAttachedValue(std::string_view arg) {
  return std::any_of(std::begin(kQtAttachedValueOptions), std::end(kQtAttachedValueOptions),
                     [arg](std::string_view prefix) {
                       // A value must follow the prefix: -style=fusion has 13 characters against 7
                       // and passes, while a bare -style= has 7 against 7 and ends as an unknown
                       // argument.
                       return arg.size() > prefix.size() && arg.starts_with(prefix);
                     });
}

int UsageError(std::ostream& err, std::string_view message) {
  err << "vistrel: " << message << "\nTry 'vistrel --help'.\n";
  return kUsageErrorStatus;
}
}  // namespace

std::optional<int> HandleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Compared before a leading dash is dropped, so -help is not accepted and falls through to the
    // unknown-argument error.
    if (arg == "--help") {
      out << kHelp;
      return 0;
    }
    if (arg == "--version") {
      out << "Vistrel " << kVistrelVersion << '\n';
      return 0;
    }
    // Qt reads "--platform" as "-platform".
    const std::string_view qt = arg.starts_with("--") ? arg.substr(1) : arg;
    if (Contains(kQtFlags, qt) || HasAttachedValue(qt)) continue;
    if (Contains(kQtValueOptions, qt)) {
      if (i + 1 == argc) {
        return UsageError(err, "option '" + std::string(arg) + "' needs a value");
      }
      // Steps over the value unread: in "-platform --help" the second word is taken as the
      // platform's name, not as a request for help.
      ++i;
      continue;
    }
    return UsageError(err, "unknown argument '" + std::string(arg) + "'");
  }
  return std::nullopt;
}
