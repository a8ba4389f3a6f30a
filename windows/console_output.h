#pragma once

#include <string>

enum class Stream { kOut, kError };

// Writes to the console the program was started from: its standard handles when it has them (a
// redirection, a Unix shell under wine), else the parent's console, attached. A GUI program has
// none of its own. False when there is no console at all.
bool WriteToConsole(const std::wstring& text, Stream stream);
