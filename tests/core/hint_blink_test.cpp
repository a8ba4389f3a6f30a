/*
 * Steps the hint's blinking by hand, one Tick for each timer period, and compares what it reports
 * in every phase. Start begins the sequence, and once it has run out or been dismissed, neither
 * Tick nor Start brings the hint back.
 */
#include "hint_blink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

namespace {
struct Phase {
  bool visible;
  bool hidden;
  std::int16_t reshows;
  bool running;
};

TEST(HintBlink, ShownHiddenShownThenGoneForGood) {
  const Phase expected[] = {
      {true, false, 1, true},    // on screen
      {false, true, 1, true},    // 0.8 s
      {true, false, 2, true},    // 1.6 s
      {false, false, 2, false},  // 2.4 s: stopped
      {false, false, 2, false},  // a stray tick changes nothing
  };
  HintBlink blink;
  blink.Start();
  for (std::size_t tick = 0; tick < std::size(expected); ++tick) {
    // Row 0 is the state straight after Start, before any tick.
    if (tick > 0) blink.Tick();
    const Phase& e = expected[tick];
    SCOPED_TRACE(tick);
    EXPECT_EQ(blink.HintVisible(), e.visible);
    EXPECT_EQ(blink.Hidden(), e.hidden);
    EXPECT_EQ(blink.ReShows(), e.reshows);
    EXPECT_EQ(blink.Running(), e.running);
  }
}

TEST(HintBlink, DismissEndsItInEveryPhaseAndItNeverComesBack) {
  // Zero to three ticks reach the four phases: shown, hidden, shown again and stopped.
  for (int ticks_before = 0; ticks_before < 4; ++ticks_before) {
    SCOPED_TRACE(ticks_before);
    HintBlink blink;
    blink.Start();
    for (int i = 0; i < ticks_before; ++i) blink.Tick();
    blink.Dismiss();
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(blink.HintVisible());
      EXPECT_FALSE(blink.Running());
      // A tick that arrives after the dismissal must not revive the hint on the next round.
      blink.Tick();
    }
    blink.Start();  // shown again later (uncovered): still gone
    EXPECT_FALSE(blink.Running());
  }
}
}  // namespace
