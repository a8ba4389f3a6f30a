#include "user_texts.h"

#include <array>
#include <cstdio>

#include "pattern_table.h"

namespace {
// Keys and their meaning, the key column as wide as the longest key.
void AddKeyLine(std::string& text, std::string_view key, std::string_view meaning) {
  constexpr std::size_t kKeyColumn = 15;
  text += "  ";
  text += key;
  text.append(key.size() < kKeyColumn ? kKeyColumn - key.size() : 1, ' ');
  text += meaning;
  text += '\n';
}

std::string_view CountWord(int n) {
  constexpr std::array<std::string_view, 10> kWords = {"no",   "one", "two",   "three", "four",
                                                       "five", "six", "seven", "eight", "nine"};
  return n >= 0 && n < static_cast<int>(kWords.size()) ? kWords[static_cast<std::size_t>(n)]
                                                       : "all";
}

std::string KeyTable() {
  std::string text = "Keys:\n";
  for (const Pattern& pattern : kPatterns) {
    AddKeyLine(text, std::string_view(&pattern.Key, 1), pattern.Description);
  }
  const std::string last(1, kPatterns.back().Key);
  AddKeyLine(text, "Shift+1 ... " + last, "Switch that pattern off, when the press types no digit");
  AddKeyLine(text, "Ctrl+1 ... " + last, "Switch that pattern off, on every keyboard layout");
  AddKeyLine(text, "+ / -", "Line width up / down (1 to 10 pixels, wrapping around)");
  AddKeyLine(text, "] / [", "More / fewer grid divisions (2 to 60, wrapping around)");
  AddKeyLine(text, "d", "Defaults: line width 2, 20 divisions");
  AddKeyLine(text, "F1", "Help page in your web browser");
  AddKeyLine(text, "q", "Quit");
  text += "\n";
  text +=
      "Keys act on the character they type, wherever the keyboard layout puts it. Switching off\n";
  text += "goes by the first ";
  text += CountWord(kPatternCount);
  text +=
      " keys of the digit row: on layouts that type the digits with Shift\n"
      "(French, Belgian, Czech, Programmer Dvorak) Shift+key types the digit and switches its\n"
      "pattern on, so use Ctrl+key to switch it off. A key that types a letter of another\n"
      "alphabet (Russian, Greek...) acts as the key in its place on a US keyboard.\n";
  return text;
}

// %g without the locale's decimal comma: 1, 1.25, 1.5.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  std::string number(text);
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  return number;
}
}  // namespace

std::string HelpFailureText(std::string_view page_path) {
  std::string text =
      "Couldn't start your Internet Browser. In order to get help on Vistrel open the File: '";
  text += page_path;
  text += "'.";
  return text;
}

std::string ScaleNoticeText(long percent) {
  return "Your desktop scales this screen by " + std::to_string(percent) +
         " %: the picture is not pixel-exact. Set the scale to 100 % or 200 %.";
}

std::string UnknownModeNoticeText() {
  return "Your desktop does not say this screen's resolution: the picture may not be "
         "pixel-exact.";
}

std::string BrowserZoomNoticeText(long percent) {
  return "Your browser scales this page by " + std::to_string(percent) +
         " %: the picture is not pixel-exact. Set the zoom to 100 %.";
}

std::string PinchZoomNoticeText() {
  return "This page is zoomed in: the picture is not pixel-exact. Zoom back out.";
}

std::string UsageText(UsagePlatform platform) {
  std::string text =
      "Usage: vistrel [--screen NAME | --list-screens | --help | --version]\n"
      "\n"
      "Full-screen test patterns for checking a display. Vistrel covers the screen with one\n"
      "black window; compose the test picture from the keyboard.\n"
      "\n";
  text += KeyTable();
  text += "\nOptions:\n";
  if (platform == UsagePlatform::kLinux) {
    text +=
        "  --screen NAME  Open on this monitor: a name from --list-screens, or its number\n"
        "                 (without it: the monitor under the mouse pointer on X11, the\n"
        "                 desktop's choice on Wayland)\n";
  } else {
    text +=
        "  --screen NAME  Open on this monitor: a name from --list-screens (\\\\.\\DISPLAY1), or\n"
        "                 its number (without it: the monitor under the mouse pointer)\n";
  }
  text +=
      "  --list-screens Show each monitor's number, name, size in pixels, position and\n"
      "                 scale, and exit\n"
      "  --help         Show this help and exit\n"
      "  --version      Show the version and exit\n";
  return text;
}

std::string VersionText(std::string_view version) {
  std::string text = "Vistrel ";
  text += version;
  text += '\n';
  return text;
}

std::string RefusalText(std::string_view message) {
  std::string text = "vistrel: ";
  text += message;
  text += " (see 'vistrel --help')";
  return text;
}

std::string UnknownArgumentText(std::string_view argument) {
  std::string message = "unknown argument '";
  message += argument;
  message += '\'';
  return RefusalText(message);
}

std::string ScreenValueMissingText() {
  return RefusalText("option '--screen' needs a monitor's name or number");
}

std::string WindowFailureText() { return "vistrel: the window could not be opened"; }

std::string NoDisplayText(std::string_view reason) {
  return "vistrel: no display: " + std::string(reason);
}

std::string MonitorLine(int number, std::string_view name, PixelSize pixels, PixelPoint position,
                        double scale) {
  std::string line = std::to_string(number) + ": ";
  line += name;
  line += ", " + std::to_string(pixels.width) + 'x' + std::to_string(pixels.height) +
          " pixels at " + std::to_string(position.x) + ',' + std::to_string(position.y) +
          ", scale " + Number(scale) + '\n';
  return line;
}

std::string NoMonitorText(std::string_view wanted, std::string_view choices) {
  std::string text = "vistrel: no monitor '";
  text += wanted;
  text += "'; choose one of: ";
  text += choices;
  return text;
}
