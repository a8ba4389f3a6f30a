#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

inline constexpr int kUsageErrorStatus = 2;

// --help and --version, answered before the toolkit starts so that they need no display.
// Returns the status to exit with when one of them is given; nothing otherwise.
std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, std::ostream& out);

struct AppOptions {
  std::optional<std::string> screen;  // --screen: a monitor's name or number
  bool list_screens = false;
};

// Reads the program's arguments: in the Qt program those that Qt left after taking its own, so
// that Qt alone decides what its options are. Anything that is not ours is refused with one line
// on err and the usage status, which is returned instead of the options.
std::variant<AppOptions, int> ReadAppOptions(int argc, const char* const* argv, std::ostream& err);

// Takes -geometry and -qwindowgeometry, with their values, out of argc and argv before Qt reads
// them. The window covers its monitor whatever they ask for, and Qt would move the window they
// are given to, which could land it on the other monitor when the move was reported late.
void DropWindowGeometryOptions(int& argc, char** argv);
