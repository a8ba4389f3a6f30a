/*
 * Reads the arguments in two passes: the first looks only for a help or version request, the
 * second fills in the other options and stops at the first argument it must refuse.
 */
#include "command_line.h"

#include <string_view>

#include "text_encoding.h"
#include "user_texts.h"

std::variant<AppOptions, std::string> ReadAppOptions(const std::vector<std::wstring>& args) {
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
        // The next argument is taken whatever it looks like: `--screen --list-screens` asks for a
        // monitor named `--list-screens`.
        value = args[++i];
      }
      // Both `--screen=` and a final `--screen` arrive here empty.
      if (value.empty()) return ScreenValueMissingText();
      options.screen = std::wstring(value);
    } else {
      return UnknownArgumentText(Utf8(arg));
    }
  }
  return options;
}
