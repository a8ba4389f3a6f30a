#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

#include "key_commands.h"
#include "xkb_handles.h"

// The X server's keyboard as libxkbcommon sees it: the core keyboard's keymap and state, read
// from the server and followed through XKB's events, so that a layout changed while the program
// runs (setxkbmap, the desktop's switcher) is the layout its keys are read in.
class XcbKeyboard {
 public:
  // Nothing when the server has no usable XKB or its keymap cannot be read.
  static std::unique_ptr<XcbKeyboard> Create(xcb_connection_t* connection);

  // Takes the XKB events (a new keymap, a new modifier state); false for any other event.
  bool Handle(const xcb_generic_event_t& event);
  // The press of the key with this X keycode, in the state as it stands.
  KeyStroke Translate(xcb_keycode_t key) const;

 private:
  XcbKeyboard(xcb_connection_t* connection, std::int32_t device, std::uint8_t first_event,
              XkbContext context);
  bool Reload();

  xcb_connection_t* connection_;
  std::int32_t device_;
  std::uint8_t first_event_;
  XkbContext context_;
  XkbKeymap keymap_;
  XkbState state_;
};
