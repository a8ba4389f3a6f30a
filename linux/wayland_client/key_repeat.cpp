#include "key_repeat.h"

#include <algorithm>

KeyRepeat::KeyRepeat(EventLoop& loop, std::function<void(std::uint32_t key)> on_repeat)
    : loop_(loop), on_repeat_(std::move(on_repeat)) {}

KeyRepeat::~KeyRepeat() { Stop(); }

std::optional<std::chrono::milliseconds> KeyRepeat::Interval(std::int32_t rate) {
  if (rate <= 0) return std::nullopt;
  // Faster than a millisecond is as fast as the loop's timers go.
  return std::chrono::milliseconds(std::max<std::int32_t>(1, 1000 / rate));
}

void KeyRepeat::SetInfo(std::int32_t rate, std::int32_t delay_ms) {
  rate_ = rate;
  delay_ = std::chrono::milliseconds(std::max<std::int32_t>(0, delay_ms));
  if (!Interval(rate_)) Stop();
}

void KeyRepeat::Pressed(std::uint32_t key) {
  Stop();
  if (!Interval(rate_)) return;
  key_ = key;
  // Once the delay is over the repeats follow one another at the rate's interval.
  timer_ = loop_.StartTimer(delay_, false, [this] {
    timer_ = loop_.StartTimer(*Interval(rate_), true, [this] { Fire(); });
    Fire();
  });
}

void KeyRepeat::Released(std::uint32_t key) {
  if (key == key_) Stop();
}

void KeyRepeat::Stop() {
  if (timer_) loop_.StopTimer(*timer_);
  timer_.reset();
}

void KeyRepeat::Fire() {
  // The handler may stop the repeat (a quit): it gets a copy of the key.
  const std::uint32_t key = key_;
  on_repeat_(key);
}
