#pragma once

#include <sys/types.h>

#include <QElapsedTimer>
#include <chrono>
#include <list>

#include "process_starter.h"

class QSocketNotifier;
class QTimer;

// Spawns the program as a child of ours so that its exit status can be seen: a pidfd tells the
// event loop when it ends, with no polling and no thread. Ended children are reaped at once.
class QtProcessStarter final : public ProcessStarter {
 public:
  // A document opener that finds no browser fails at once; one that found it may then run the
  // browser in the foreground for hours.
  static constexpr std::chrono::milliseconds kWatchPeriod{10'000};

  explicit QtProcessStarter(std::chrono::milliseconds watch_period = kWatchPeriod);
  ~QtProcessStarter() override;
  QtProcessStarter(const QtProcessStarter&) = delete;
  QtProcessStarter& operator=(const QtProcessStarter&) = delete;

  bool Start(const QString& program, const QStringList& arguments,
             std::function<void()> failed_soon) override;

 private:
  struct Child {
    pid_t pid = 0;
    int pidfd = -1;
    QSocketNotifier* exited = nullptr;
    QTimer* poll = nullptr;  // kernels without pidfd_open
    QElapsedTimer age;
    std::function<void()> failed_soon;
  };
  void Collect(std::list<Child>::iterator child);
  void Release(Child& child);

  std::chrono::milliseconds watch_period_;
  std::list<Child> children_;
};
