#pragma once

#include <cstdint>

// The start-up hint's life: shown, hidden, shown again, then gone for good, one step per tick of
// an 800 ms timer; a key or a click ends it early. Plain logic: the window owns the timer and
// paints the hint as this says.
class HintBlink {
 public:
  static constexpr int kIntervalMs = 800;

  // The window is on screen: the ticks begin, unless the hint is already gone.
  void Start() { running_ = visible_; }
  void Tick();
  void Dismiss();

  bool HintVisible() const { return visible_; }
  // Whether the timer is to keep ticking.
  bool Running() const { return running_; }
  bool Hidden() const { return hidden_; }
  std::int16_t ReShows() const { return reshows_; }

 private:
  bool visible_ = true;
  bool running_ = false;
  bool hidden_ = false;
  // Counts from 1; the blink ends when the hint has come back once.
  std::int16_t reshows_ = 1;
};
