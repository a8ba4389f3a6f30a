#include "event_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = EventLoop::Clock;

// Runs rounds until `done` or the deadline; false if the deadline came first.
bool RunUntil(EventLoop& loop, const std::function<bool()>& done,
              std::chrono::milliseconds limit = 2s) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    loop.RunOnce(50ms);
  }
  return true;
}

TEST(EventLoopTimers, AOneShotFiresOnceAtItsTimeAndLeavesNothingArmed) {
  EventLoop loop;
  EXPECT_FALSE(loop.TimerArmed()) << "an idle loop must not wake";
  int fired = 0;
  const auto started = Clock::now();
  Clock::time_point at;
  loop.StartTimer(60ms, false, [&] {
    ++fired;
    at = Clock::now();
  });
  EXPECT_TRUE(loop.TimerArmed());
  ASSERT_TRUE(RunUntil(loop, [&] { return fired > 0; }));
  EXPECT_GE(at - started, 60ms);
  EXPECT_LT(at - started, 400ms);
  EXPECT_FALSE(loop.TimerArmed());
  for (int i = 0; i < 3; ++i) loop.RunOnce(50ms);
  EXPECT_EQ(fired, 1);
}

// The hint's blink counts on ticks that keep their pace: each deadline follows the last one, not
// the moment its handler ran, so a slow handler does not push the next tick later.
TEST(EventLoopTimers, APeriodicTimerKeepsItsPaceAndStopsFromItsOwnHandler) {
  EventLoop loop;
  std::vector<Clock::time_point> ticks;
  const auto started = Clock::now();
  EventLoop::TimerId id = 0;
  id = loop.StartTimer(40ms, true, [&] {
    ticks.push_back(Clock::now());
    std::this_thread::sleep_for(15ms);  // a slow handler
    if (ticks.size() == 5) loop.StopTimer(id);
  });
  ASSERT_TRUE(RunUntil(loop, [&] { return ticks.size() == 5; }));
  EXPECT_FALSE(loop.TimerArmed());
  // Without drift the fifth tick is at 200 ms; with it, at 5 * 55 = 275 ms or later.
  EXPECT_GE(ticks.back() - started, 200ms);
  EXPECT_LT(ticks.back() - started, 260ms);
  for (int i = 0; i < 3; ++i) loop.RunOnce(50ms);
  EXPECT_EQ(ticks.size(), 5U);
}

TEST(EventLoopTimers, TheEarliestComesFirstAndAStoppedOneNever) {
  EventLoop loop;
  std::vector<int> order;
  loop.StartTimer(90ms, false, [&] { order.push_back(3); });
  const EventLoop::TimerId stopped = loop.StartTimer(30ms, false, [&] { order.push_back(99); });
  loop.StartTimer(60ms, false, [&] { order.push_back(2); });
  loop.StartTimer(10ms, false, [&] { order.push_back(1); });
  loop.StopTimer(stopped);
  ASSERT_TRUE(RunUntil(loop, [&] { return order.size() >= 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(loop.TimerArmed());
}

TEST(EventLoopWatch, AReadableFdRunsItsHandlerUntilUnwatched) {
  EventLoop loop;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int calls = 0;
  loop.Watch(fds[0], [&] {
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    ++calls;
  });
  loop.RunOnce(20ms);
  EXPECT_EQ(calls, 0) << "nothing to read yet";
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  loop.RunOnce(1s);
  EXPECT_EQ(calls, 1);
  loop.Unwatch(fds[0]);
  ASSERT_EQ(write(fds[1], "y", 1), 1);
  loop.RunOnce(20ms);
  EXPECT_EQ(calls, 1);
  close(fds[0]);
  close(fds[1]);
}

// Work an idle handler does may queue more (events read during a reply's wait): the round is run
// again before the loop sleeps.
TEST(EventLoopIdle, IdleHandlersRunAgainUntilNoneHadWork) {
  EventLoop loop;
  int queued = 3;
  int drained = 0;
  int presents = 0;
  loop.AddIdle([&] {
    if (queued == 0) return false;
    --queued;
    ++drained;
    return true;
  });
  loop.AddIdle([&] {
    ++presents;
    return false;
  });
  const auto before = Clock::now();
  loop.RunOnce(30ms);
  EXPECT_EQ(drained, 3);
  EXPECT_EQ(presents, 4);
  EXPECT_GE(Clock::now() - before, 30ms) << "then it waits";
}

TEST(EventLoopQuit, RunReturnsTheStatusGivenFromAHandler) {
  EventLoop loop;
  loop.StartTimer(10ms, false, [&] { loop.Quit(7); });
  EXPECT_EQ(loop.Run(), 7);
}
}  // namespace
