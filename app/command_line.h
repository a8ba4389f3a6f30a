#pragma once

#include <iosfwd>
#include <optional>

inline constexpr int kUsageErrorStatus = 2;

// Reads the arguments before the toolkit starts, so that --help and --version need no display
// and a wrong argument opens no window. Returns the status to exit with when the program ends
// here; nothing when the window is to open. Qt's own options are let through for Qt to read.
std::optional<int> HandleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err);
