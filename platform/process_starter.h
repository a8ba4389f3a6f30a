#pragma once

#include <QString>
#include <QStringList>

// Starts a program as a new, detached process from an argument vector: never through a shell.
class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // False when the program could not be started (not found, not executable).
  virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};
