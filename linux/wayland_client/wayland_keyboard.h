#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>

#include "event_loop.h"
#include "key_commands.h"
#include "key_repeat.h"
#include "xkb_handles.h"

// The seat's keyboard: the compositor's keymap (a file it hands over, mapped and compiled by
// libxkbcommon), the modifiers it reports, and the repeat of a held key, which Wayland leaves to
// the client, at the compositor's rate.
class WaylandKeyboard {
 public:
  // on_key gets every press and every repeat of a held key, already in the commands' terms.
  WaylandKeyboard(EventLoop& loop, wl_keyboard* keyboard,
                  std::function<void(const KeyStroke&)> on_key);
  ~WaylandKeyboard();
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

 private:
  static const wl_keyboard_listener kListener;
  void TakeKeymap(std::uint32_t format, int fd, std::uint32_t size);
  void Key(std::uint32_t key, std::uint32_t state);
  void Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                 std::uint32_t group);
  void Type(std::uint32_t key);

  wl_keyboard* keyboard_;
  std::function<void(const KeyStroke&)> on_key_;
  KeyRepeat repeat_;
  XkbContext context_;
  XkbKeymap keymap_;
  XkbState state_;
};
