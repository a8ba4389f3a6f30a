#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "event_loop.h"

// A held key repeats as the compositor's wl_keyboard.repeat_info says, on the event loop's
// timer: the first repeat after `delay`, then `rate` a second. Wayland leaves repeating to the
// client; one key repeats at a time, the last pressed.
class KeyRepeat {
 public:
  // Before the compositor says (wl_keyboard older than version 4): the usual desktop default.
  static constexpr std::int32_t kDefaultRate = 25;
  static constexpr std::int32_t kDefaultDelayMs = 600;

  // on_repeat gets the key (the compositor's code) once for every repeat.
  KeyRepeat(EventLoop& loop, std::function<void(std::uint32_t key)> on_repeat);
  ~KeyRepeat();
  KeyRepeat(const KeyRepeat&) = delete;
  KeyRepeat& operator=(const KeyRepeat&) = delete;

  // wl_keyboard.repeat_info: repeats a second (0: keys do not repeat) and the delay in ms.
  void SetInfo(std::int32_t rate, std::int32_t delay_ms);
  // The time between repeats for a rate; nothing for a rate that repeats nothing.
  static std::optional<std::chrono::milliseconds> Interval(std::int32_t rate);

  // A key that repeats in the keymap went down: it repeats from now until released.
  void Pressed(std::uint32_t key);
  void Released(std::uint32_t key);
  // The keyboard's focus went elsewhere, or its keymap changed.
  void Stop();
  bool Repeating() const { return timer_.has_value(); }

 private:
  void Fire();

  EventLoop& loop_;
  std::function<void(std::uint32_t)> on_repeat_;
  std::int32_t rate_ = kDefaultRate;
  std::chrono::milliseconds delay_{kDefaultDelayMs};
  std::uint32_t key_ = 0;
  std::optional<EventLoop::TimerId> timer_;
};
