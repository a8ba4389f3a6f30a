#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <list>
#include <string>

#include "event_loop.h"

// Starts the document opener as a child of ours, with posix_spawn and one argument (never a
// shell), so that its exit status can be seen: a pidfd in the event loop tells when it ends,
// with no polling and no thread. Ended children are reaped at once.
class HelpStarter {
 public:
  // A document opener that finds no browser fails at once; one that found it may then run the
  // browser in the foreground for hours.
  static constexpr std::chrono::milliseconds kWatchPeriod{10'000};

  explicit HelpStarter(EventLoop& loop, std::chrono::milliseconds watch_period = kWatchPeriod);
  // Children still running are left to run: the help page stays open after the program ends.
  ~HelpStarter();
  HelpStarter(const HelpStarter&) = delete;
  HelpStarter& operator=(const HelpStarter&) = delete;

  // Starts `program`, looked up in PATH, with `argument` as its one argument, and does not wait.
  // False when it cannot be started (not found, not executable). If it fails within the watch
  // period (a non-zero exit or a signal), failed_soon runs once, from the event loop; after the
  // period the program is left alone, however it ends.
  bool Start(const std::string& program, const std::string& argument,
             std::function<void()> failed_soon);

  // Children not yet reaped and still watched.
  std::size_t Watched() const { return children_.size(); }

 private:
  struct Child {
    pid_t pid = 0;
    int pidfd = -1;
    EventLoop::TimerId poll = 0;  // kernels without pidfd_open
    EventLoop::Clock::time_point started;
    std::function<void()> failed_soon;
  };
  void Collect(std::list<Child>::iterator child);
  void Release(Child& child);

  EventLoop& loop_;
  std::chrono::milliseconds watch_period_;
  std::list<Child> children_;
};
