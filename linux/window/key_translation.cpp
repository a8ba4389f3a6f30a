/*
 * Turns a Qt key event into the KeyStroke the session understands: a key code, a modifier mask and
 * a typed character. The code is found by trying function keys, keypad digits, the digit row and
 * letters in that order, and is 0 when none fits. Code and character are worked out separately, so
 * either may be set without the other.
 */
#include "key_translation.h"

#include <QKeyEvent>
#include <string_view>

#include "pattern_table.h"

namespace {
// The digit key's code, if a pattern has that digit; 0 otherwise.
std::int16_t PatternDigit(char digit) {
  return PatternOfKey(digit) != 0 ? static_cast<std::int16_t>(digit) : 0;
}

// Without scan codes, Shift+digit arrives as the US layout's shifted symbol.
std::int16_t DigitFromKey(int key) {
  static constexpr std::string_view kShiftedDigits = "!@#$%^&*()";
  // The range check comes before the cast: Qt::Key_Control is 0x01000021 and would be cut down to
  // 0x21, the '!' of Shift+1.
  if (key > 0 && key < 0x80) {
    if (const std::size_t i = kShiftedDigits.find(static_cast<char>(key));
        i != std::string_view::npos) {
      // Both strings run in step: '@' is at index 1 and gives '2', ')' at index 9 gives '0'.
      return PatternDigit("1234567890"[i]);
    }
  }
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::int16_t>(key);
  return 0;
}

std::int16_t KeyCodeOf(const QKeyEvent& event, bool native_keys) {
  const int key = event.key();
  const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    return static_cast<std::int16_t>(kKeyF1 + (key - Qt::Key_F1));
  }
  // Must come before the digit row, or a keypad 7 would not get its own code, 96 + 7 = 103.
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) {
    return static_cast<std::int16_t>(96 + (key - Qt::Key_0));  // the keypad's own codes
  }
  const quint32 scan = event.nativeScanCode();
  if (native_keys && scan != 0) {
    // With a scan code the symbol is not consulted; a key outside the digit row falls through to
    // the letters.
    if (const std::int16_t code = DigitRowKeyCode(scan); code != 0) return code;
  } else if (!keypad) {
    if (const std::int16_t digit = DigitFromKey(key); digit != 0) return digit;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::int16_t>(key);
  return 0;
}
}  // namespace

bool PlatformHasNativeKeycodes(const QString& platform_name) {
  return platform_name == QLatin1String("xcb") ||
         platform_name.startsWith(QLatin1String("wayland"));
}

KeyStroke TranslateKey(const QKeyEvent& event, bool native_keys) {
  KeyStroke stroke;
  stroke.KeyCode = KeyCodeOf(event, native_keys);
  const Qt::KeyboardModifiers mods = event.modifiers();
  if (mods & Qt::ShiftModifier) stroke.Modifiers |= kShiftMask;
  if (mods & Qt::ControlModifier) stroke.Modifiers |= kCtrlMask;
  if (mods & Qt::AltModifier) stroke.Modifiers |= kAltMask;
  // Keys that type nothing leave Character at its default.
  if (const QString text = event.text(); !text.isEmpty()) {
    char16_t character = text.at(0).unicode();
    if (native_keys) {
      character =
          CommandCharacter(character, event.nativeScanCode(), (mods & Qt::ShiftModifier) != 0);
    }
    stroke.Character = static_cast<std::int16_t>(character);
  }
  return stroke;
}
