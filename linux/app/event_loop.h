#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The program's one loop, on one thread: poll over the window system's connection, the
// children's pidfds and one timerfd that holds the earliest deadline of all timers. With no timer
// running the timerfd is disarmed, so an idle program never wakes.
class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using Handler = std::function<void()>;
  // Runs before the loop waits; true when it did something, which may have queued more work
  // (events a reply wait read into the connection's own buffer): the round is run again.
  using IdleHandler = std::function<bool()>;
  using TimerId = std::uint64_t;

  // Throws std::system_error when the timerfd cannot be had.
  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // on_ready runs whenever fd can be read or has hung up, until Unwatch.
  void Watch(int fd, Handler on_ready);
  void Unwatch(int fd);
  void AddIdle(IdleHandler handler);

  // Runs `on_time` after `interval`, then every `interval` if `repeat`, each deadline counted from
  // the one before so that a periodic timer does not drift. Handlers may start and stop timers.
  TimerId StartTimer(std::chrono::milliseconds interval, bool repeat, Handler on_time);
  void StopTimer(TimerId id);
  // Whether the timerfd is set to wake the loop.
  bool TimerArmed() const;

  // Runs until Quit; returns its status.
  int Run();
  // Ends Run once the current handler returns.
  void Quit(int status);
  // One round: the idle handlers, one wait of at most `timeout` (negative: no limit), the ready
  // handlers and the due timers. Run's body; tests drive the loop with it.
  void RunOnce(std::chrono::milliseconds timeout);

 private:
  struct Timer {
    Clock::time_point due;
    std::chrono::milliseconds interval;
    bool repeat;
    Handler on_time;
  };
  void RunIdle();
  void RunDueTimers();
  void Rearm();

  int timer_fd_ = -1;
  bool armed_ = false;
  std::map<int, Handler> watched_;
  std::vector<IdleHandler> idle_;
  std::map<TimerId, Timer> timers_;
  TimerId next_timer_ = 1;
  bool quit_ = false;
  int status_ = 0;
};
