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
  // Asks whether the server has XKB, without waiting for the answer.
  static void AskForExtension(xcb_connection_t* connection);
  // Tells the server that this client speaks XKB, so that every key event reports its layout
  // (group) with its modifiers: to be sent before the window exists, so that no press reaches it
  // without. Waits for AskForExtension's answer only. Returns the request's sequence number, 0
  // without XKB.
  static unsigned int UseExtension(xcb_connection_t* connection);
  // UseExtension's answer: whether the server's XKB will serve us.
  static bool ExtensionUsable(xcb_connection_t* connection, unsigned int use_extension);

  // Nothing when the server has no usable XKB or its keymap cannot be read.
  static std::unique_ptr<XcbKeyboard> Create(xcb_connection_t* connection);

  // Takes the XKB events (a new keymap, a new modifier state); false for any other event.
  bool Handle(const xcb_generic_event_t& event);
  // The press of the key with this X keycode, in the state as it stands.
  KeyStroke Translate(xcb_keycode_t key) const;
  // The same press in the state its event reports (the core state field: modifiers, and the
  // layout in bits 13 and 14), for events sent before the state was followed.
  KeyStroke Translate(xcb_keycode_t key, std::uint16_t event_state) const;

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
