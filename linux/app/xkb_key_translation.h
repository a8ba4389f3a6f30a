#pragma once

#include <xkbcommon/xkbcommon.h>

#include "key_commands.h"

// One key press as the commands see it, from the keyboard's state as the window system keeps it
// (X11's XKB, a Wayland compositor's keymap): the key by its keysym and, for the digit row, by
// its place; the modifiers held; the character the layout types, taken for the US key's where
// it lies outside Latin-1. `state` holds the modifiers as they were before this key went down.
KeyStroke TranslateXkbKey(xkb_state* state, xkb_keycode_t key);

// The same for a press whose state was not followed (it came before the keymap was read): the
// state as the key event itself carries it, the effective modifiers and layout at the press.
KeyStroke TranslateXkbKey(xkb_keymap* keymap, xkb_keycode_t key, xkb_mod_mask_t modifiers,
                          xkb_layout_index_t layout);
