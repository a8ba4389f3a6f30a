#pragma once

#include <xkbcommon/xkbcommon.h>

#include "key_commands.h"

// One key press as the commands see it, from the keyboard's state as the window system keeps it
// (X11's XKB, a Wayland compositor's keymap): the key by its keysym and, for the digit row, by
// its place; the modifiers held; the character the layout types, taken for the US key's where
// it lies outside Latin-1. `state` holds the modifiers as they were before this key went down.
KeyStroke TranslateXkbKey(xkb_state* state, xkb_keycode_t key);
