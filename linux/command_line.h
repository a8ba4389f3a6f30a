#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

inline constexpr int kUsageErrorStatus = 2;

// --help and --version, answered before any display is opened so that they need none.
// Returns the status to exit with when one of them is given; nothing otherwise.
std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, std::ostream& out);

struct AppOptions {
  std::optional<std::string> screen;  // --screen: a monitor's name or number
  bool list_screens = false;
};

// Reads the program's arguments. Anything that is not ours is refused with one line on err and
// the usage status, which is returned instead of the options.
std::variant<AppOptions, int> ReadAppOptions(int argc, const char* const* argv, std::ostream& err);
