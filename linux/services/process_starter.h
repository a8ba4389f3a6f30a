#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Starts a program as a new process from an argument vector, never through a shell, and does not
// wait for it.
class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;

  // False when the program could not be started (not found, not executable). If it fails soon
  // after (a non-zero exit or a crash within the starter's watch period), failed_soon is called
  // once; after the watch period the program is left alone, however long it runs.
  virtual bool Start(const QString& program, const QStringList& arguments,
                     std::function<void()> failed_soon) = 0;
};
