#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QKeyEvent;

inline constexpr std::int16_t kKeyF1 = 112;
inline constexpr std::int16_t kKeyDigit1 = 49;
inline constexpr std::int16_t kKeyDigit6 = 54;

inline constexpr std::int16_t kShiftMask = 1;
inline constexpr std::int16_t kCtrlMask = 2;
inline constexpr std::int16_t kAltMask = 4;

// One toolkit key event split into the key-down part (physical key, modifiers) and the
// character it produced, if any.
struct KeyStroke {
  std::int16_t KeyCode = 0;
  std::int16_t Modifiers = 0;
  std::optional<std::int16_t> Character;
};

// native_keys: the platform reports X keycodes (X11 and Wayland), so the digit row can be
// recognised whatever the layout and the modifiers, and a key that types a character outside
// Latin-1 (Cyrillic, Greek, Hebrew...) is taken for what it types on a US keyboard.
KeyStroke TranslateKey(const QKeyEvent& event, bool native_keys);

// What the key with this X keycode types on a US keyboard, with or without Shift; nullopt for a
// key that types nothing there, or when no keymap can be compiled.
std::optional<char16_t> UsLayoutCharacter(quint32 x_keycode, bool shift);

// True on platforms whose native scan codes are X keycodes.
bool PlatformHasNativeKeycodes(const QString& platform_name);
