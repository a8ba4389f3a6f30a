/*
 * Reduces a toolkit key event to a KeyStroke with a key code, modifier bits and the typed
 * character. The code and the character are found independently, so a key without a code here
 * still delivers its text. KeyCodeOf tries function keys, keypad digits, the digit row and letters
 * in that order, and gives 0 when none fits.
 */
#include "key_translation.h"

#include <QKeyEvent>

namespace {
// X keycodes (evdev + 8) of the main row's 1 to 6 keys.
constexpr quint32 kNativeDigit1 = 10;
constexpr quint32 kNativeDigit6 = 15;

// Without scan codes, Shift+digit arrives as the US layout's shifted symbol.
std::int16_t DigitFromKey(int key) {
  // Undoes the US Shift symbols, so Shift+3, arriving as the number sign, gives kKeyDigit1 + 2.
  switch (key) {
    case Qt::Key_Exclam: return kKeyDigit1;
    case Qt::Key_At: return kKeyDigit1 + 1;
    case Qt::Key_NumberSign: return kKeyDigit1 + 2;
    case Qt::Key_Dollar: return kKeyDigit1 + 3;
    case Qt::Key_Percent: return kKeyDigit1 + 4;
    case Qt::Key_AsciiCircum: return kKeyDigit1 + 5;
    default: break;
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
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) {
    // Keypad 3 gives 99, which keeps it apart from the 3 of the digit row.
    return static_cast<std::int16_t>(96 + (key - Qt::Key_0));  // the keypad's own codes
  }
  const quint32 scan = event.nativeScanCode();
  // With a scan code at hand the position alone decides: code 12 is the third digit key whatever
  // it types, and an exclamation mark typed by a key elsewhere is not taken for digit 1.
  if (native_keys && scan != 0) {
    if (scan >= kNativeDigit1 && scan <= kNativeDigit6) {
      return static_cast<std::int16_t>(kKeyDigit1 + (scan - kNativeDigit1));
    }
  } else if (!keypad) {
    if (const std::int16_t digit = DigitFromKey(key); digit != 0) return digit;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::int16_t>(key);
  return 0;
}
}  // namespace

bool PlatformHasNativeKeycodes(const QString& platform_name) {
  return platform_name == QLatin1String("xcb") || platform_name.startsWith(QLatin1String("wayland"));
}

KeyStroke TranslateKey(const QKeyEvent& event, bool native_keys) {
  KeyStroke stroke;
  stroke.KeyCode = KeyCodeOf(event, native_keys);
  const Qt::KeyboardModifiers mods = event.modifiers();
  if (mods & Qt::ShiftModifier) stroke.Modifiers |= kShiftMask;
  if (mods & Qt::ControlModifier) stroke.Modifiers |= kCtrlMask;
  if (mods & Qt::AltModifier) stroke.Modifiers |= kAltMask;
  if (const QString text = event.text(); !text.isEmpty()) {
    // Takes the first UTF-16 unit only; a key that types nothing leaves Character as KeyStroke
    // sets it.
    stroke.Character = static_cast<std::int16_t>(text.at(0).unicode());
  }
  return stroke;
}
