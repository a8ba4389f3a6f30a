#pragma once

#include <cstdint>
#include <optional>

#include "pattern_state.h"

// Key codes of the keys with a command of their own (Windows' virtual-key codes); the digit row
// is recognised by its physical keys, so that switching off follows the key's place whatever the
// layout types there. A digit key's code is its digit's character code.
inline constexpr std::int16_t kKeyF1 = 112;
inline constexpr std::int16_t kKeyDigit1 = 49;
// The keys that answer a message box. Both Enter keys, the main one and the number pad's, are
// kKeyReturn, as Windows has them.
inline constexpr std::int16_t kKeyReturn = 13;
inline constexpr std::int16_t kKeyEscape = 27;
inline constexpr std::int16_t kKeySpace = 32;

// Modifier bits of KeyStroke::Modifiers.
inline constexpr std::int16_t kShiftMask = 1;
inline constexpr std::int16_t kCtrlMask = 2;
inline constexpr std::int16_t kAltMask = 4;

// One key press, as the toolkit-free commands see it: the physical key with the modifiers held,
// and the character it typed, if any.
struct KeyStroke {
  std::int16_t KeyCode = 0;
  std::int16_t Modifiers = 0;
  std::optional<std::int16_t> Character;
};

// What the window must do after a key; the state has already changed.
struct KeyEffects {
  bool Redraw = false;
  bool StartHelp = false;
  bool Quit = false;

  bool operator==(const KeyEffects&) const = default;
};

// Applies one key press to the state: the key-down part (Shift with a pattern's digit-row key
// switches it off when the press types no digit, Ctrl with it always; F1 asks for help) and then
// the character it typed, unless Ctrl is held. Every key also dismisses the start-up hint, which
// is the window's business.
KeyEffects ApplyKey(PatternState& state, const KeyStroke& stroke);

// Whether the press closes a box with one OK button: Enter, Space or Escape, with any modifiers,
// known by the key or, where a platform reports only the character, by the character it typed.
bool ClosesMessageBox(const KeyStroke& stroke);
