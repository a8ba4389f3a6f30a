/*
 * Runs key repeat against a real event loop and the real clock. The fixture's callback records
 * each repeated key with the time it came, and a test sets the rate and delay, presses and
 * releases keys, lets the loop run for a span, then judges the record. As repeats come only while
 * the loop runs, state read right after a call shows that call's own effect.
 */
#include "key_repeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = EventLoop::Clock;

// The interval is 1000 ms over the rate, cut to whole milliseconds: 1000 / 33 = 30.3 gives 30. A
// rate of 5000 would give 0, so 1 ms is the floor.
TEST(KeyRepeatInterval, FromTheCompositorsRate) {
  EXPECT_EQ(KeyRepeat::Interval(25), 40ms);
  EXPECT_EQ(KeyRepeat::Interval(33), 30ms);
  EXPECT_EQ(KeyRepeat::Interval(1), 1000ms);
  EXPECT_EQ(KeyRepeat::Interval(5000), 1ms) << "faster than the loop's timers go";
  EXPECT_FALSE(KeyRepeat::Interval(0)) << "rate 0: keys do not repeat";
  EXPECT_FALSE(KeyRepeat::Interval(-3));
}

class KeyRepeatTest : public ::testing::Test {
 protected:
  KeyRepeatTest()
      : repeat(loop, [this](std::uint32_t key) {
          keys.push_back(key);
          times.push_back(Clock::now());
        }) {}

  void RunFor(std::chrono::milliseconds span) {
    // The deadline is checked only between passes of the loop, so a run can end slightly after
    // `span`; upper bounds in the tests need slack for that.
    const auto until = Clock::now() + span;
    while (Clock::now() < until) loop.RunOnce(5ms);
  }

  // Must stay above `repeat`, whose initialiser takes it.
  EventLoop loop;
  KeyRepeat repeat;
  std::vector<std::uint32_t> keys;
  std::vector<Clock::time_point> times;
};

TEST_F(KeyRepeatTest, RepeatsAfterTheDelayAtTheRateUntilReleased) {
  repeat.SetInfo(50, 100);  // 20 ms apart, after 100 ms
  const auto pressed = Clock::now();
  repeat.Pressed(30);
  RunFor(80ms);
  EXPECT_TRUE(keys.empty()) << "no repeat before the delay";
  RunFor(170ms);
  repeat.Released(30);
  ASSERT_GE(keys.size(), 3U);
  EXPECT_GE(times.front() - pressed, 100ms);
  // At 250 ms: the first at 100, then one every 20 ms; a loaded machine may fall behind.
  EXPECT_LE(keys.size(), 9U);
  // Repeats due by 250 ms are at 100, 120, ... 240, which makes 8; the limit of 9 leaves room for
  // one more.
  for (std::uint32_t key : keys) EXPECT_EQ(key, 30U);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 15ms);
  const std::size_t at_release = keys.size();
  RunFor(100ms);
  EXPECT_EQ(keys.size(), at_release) << "a released key goes on repeating";
  EXPECT_FALSE(repeat.Repeating());
  EXPECT_FALSE(loop.TimerArmed()) << "an idle keyboard must not wake the loop";
}

TEST_F(KeyRepeatTest, TheLastKeyPressedRepeatsAndAnotherKeysReleaseLeavesIt) {
  repeat.SetInfo(100, 30);
  repeat.Pressed(10);
  repeat.Pressed(11);
  repeat.Released(10);
  RunFor(120ms);
  repeat.Stop();
  ASSERT_FALSE(keys.empty());
  for (std::uint32_t key : keys) EXPECT_EQ(key, 11U);
}

TEST_F(KeyRepeatTest, RateZeroRepeatsNothingAndStopsARepeat) {
  repeat.SetInfo(100, 20);
  repeat.Pressed(5);
  // The rate drops to 0 while key 5 is held, which must end its repeat at once, before the loop
  // runs; key 6 then checks that a new press starts none.
  repeat.SetInfo(0, 20);
  EXPECT_FALSE(repeat.Repeating());
  repeat.Pressed(6);
  RunFor(100ms);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(loop.TimerArmed());
}

}  // namespace
