/*
 * Reads the arguments in two independent passes: one looks only for the options that print and
 * exit, the other accepts the rest or stops at the first it does not know.
 */
#include "command_line.h"

#include <ostream>
#include <string>
#include <string_view>

#include "user_texts.h"
#include "vistrel_version.h"

namespace {
int Refuse(std::ostream& err, const std::string& refusal) {
  err << refusal << '\n';
  return kUsageErrorStatus;
}
}  // namespace

std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, std::ostream& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The first of the two options wins, and other arguments are passed over unchecked.
    if (arg == "--help") {
      out << UsageText(UsagePlatform::kLinux);
      return 0;
    }
    if (arg == "--version") {
      out << VersionText(kVistrelVersion);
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
        // Skips the equals sign too: "--screen=2" leaves "2".
        value = arg.substr(kScreen.size() + 1);
      } else if (i + 1 < argc) {
        // Advancing i consumes the value, so the loop does not take it for an argument of its own.
        value = argv[++i];
      }
      // Catches both "--screen" at the end and "--screen=".
      if (value.empty()) {
        return Refuse(err, ScreenValueMissingText());
      }
      options.screen = std::string(value);
    } else {
      return Refuse(err, UnknownArgumentText(arg));
    }
  }
  return options;
}
