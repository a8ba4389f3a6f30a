#pragma once

#include <iosfwd>

#include "command_line.h"

// Lists the monitors, or opens the window full screen on the chosen one (without a choice: the
// one under the mouse pointer on X11, the desktop's choice elsewhere) and runs until "q".
int RunVistrel(const AppOptions& options, std::ostream& out, std::ostream& err);
