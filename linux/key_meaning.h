#pragma once

#include <cstdint>
#include <optional>

// What a key press means to the commands, from what every Linux window system reports of it:
// the X keycode (the evdev code + 8, on X11 and Wayland alike) and the character it typed.

// The key code of the main keyboard's digit key with this X keycode, whatever the layout types
// there: its digit's character code where a pattern has that digit, 0 for any other key.
std::int16_t DigitRowKeyCode(std::uint32_t x_keycode);

// What the key with this X keycode types on a US keyboard, with or without Shift; nullopt for a
// key that types nothing there, or when no keymap can be compiled.
std::optional<char16_t> UsLayoutCharacter(std::uint32_t x_keycode, bool shift);

// The character the commands see for one the key typed: Latin-1 as it is; beyond it (Cyrillic,
// Greek, Hebrew...) what the same key types on a US keyboard, so that shortcuts work on every
// layout: a Russian "q" key types "й" and still quits. x_keycode 0: the platform reports none.
char16_t CommandCharacter(char16_t typed, std::uint32_t x_keycode, bool shift);
