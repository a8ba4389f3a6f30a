#pragma once

#include <string>

enum class Stream { kOut, kError };

// Writes to the console the program was started from: its standard handles when it has them (a
// redirection, a Unix shell under wine), else the parent's console, attached. A GUI program has
// none of its own. The text is UTF-8. False when there is no console at all.
bool WriteToConsole(const std::string& text, Stream stream);
