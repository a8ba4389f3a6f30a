#include "event_loop.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

EventLoop::EventLoop() : timer_fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
  if (timer_fd_ < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
}

EventLoop::~EventLoop() { close(timer_fd_); }

void EventLoop::Watch(int fd, Handler on_ready) { watched_[fd] = std::move(on_ready); }

void EventLoop::Unwatch(int fd) { watched_.erase(fd); }

void EventLoop::AddIdle(IdleHandler handler) { idle_.push_back(std::move(handler)); }

EventLoop::TimerId EventLoop::StartTimer(std::chrono::milliseconds interval, bool repeat,
                                         Handler on_time) {
  const TimerId id = next_timer_++;
  timers_[id] = Timer{Clock::now() + interval, interval, repeat, std::move(on_time)};
  Rearm();
  return id;
}

void EventLoop::StopTimer(TimerId id) {
  if (timers_.erase(id) != 0) Rearm();
}

bool EventLoop::TimerArmed() const { return armed_; }

// steady_clock is CLOCK_MONOTONIC on Linux: the deadline is set as an absolute time of it.
void EventLoop::Rearm() {
  itimerspec deadline{};
  if (!timers_.empty()) {
    const auto earliest = std::min_element(timers_.begin(), timers_.end(), [](auto& a, auto& b) {
                            return a.second.due < b.second.due;
                          })->second.due;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(earliest.time_since_epoch()).count();
    deadline.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    deadline.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // Zero would disarm it: a deadline at the clock's origin is long past anyway.
    if (deadline.it_value.tv_sec == 0 && deadline.it_value.tv_nsec == 0)
      deadline.it_value.tv_nsec = 1;
  }
  timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &deadline, nullptr);
  armed_ = !timers_.empty();
}

void EventLoop::RunDueTimers() {
  std::uint64_t expirations = 0;
  while (read(timer_fd_, &expirations, sizeof expirations) > 0) {
  }
  const Clock::time_point now = Clock::now();
  // Those due now, in the order of their deadlines; a handler may stop any of them.
  std::vector<std::pair<Clock::time_point, TimerId>> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due <= now) due.emplace_back(timer.due, id);
  }
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    Handler on_time = it->second.on_time;
    if (it->second.repeat) {
      Timer& timer = it->second;
      timer.due += timer.interval;
      // Fallen behind (a suspended machine): the next tick comes a whole interval from now.
      if (timer.due <= now) timer.due = now + timer.interval;
    } else {
      timers_.erase(it);
    }
    on_time();
    if (quit_) break;
  }
  Rearm();
}

void EventLoop::RunIdle() {
  for (bool busy = true; busy && !quit_;) {
    busy = false;
    for (const IdleHandler& idle : idle_) busy = idle() || busy;
  }
}

void EventLoop::RunOnce(std::chrono::milliseconds timeout) {
  RunIdle();
  if (quit_) return;
  std::vector<pollfd> fds{{timer_fd_, POLLIN, 0}};
  for (const auto& [fd, handler] : watched_) fds.push_back({fd, POLLIN, 0});
  const int ready = poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
  if (ready <= 0) return;  // EINTR, or the timeout
  for (std::size_t i = 1; i < fds.size() && !quit_; ++i) {
    if (fds[i].revents == 0) continue;
    // A handler may unwatch any fd, its own included.
    const auto it = watched_.find(fds[i].fd);
    if (it == watched_.end()) continue;
    Handler on_ready = it->second;
    on_ready();
  }
  if ((fds[0].revents & POLLIN) != 0 && !quit_) RunDueTimers();
}

int EventLoop::Run() {
  quit_ = false;
  while (!quit_) RunOnce(std::chrono::milliseconds(-1));
  return status_;
}

void EventLoop::Quit(int status) {
  quit_ = true;
  status_ = status;
}
