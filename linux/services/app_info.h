#pragma once

#include <QString>

// Where the program lives, what it is called, and how it stops.
class AppInfo {
 public:
  virtual ~AppInfo() = default;
  // The directory of the executable as the platform reports it (symlinks resolved).
  virtual QString ApplicationDirectory() const = 0;
  virtual QString Title() const = 0;
  // Ends the program at once with status 0: nothing more is drawn.
  virtual void EndProgram() = 0;
};
