#include "key_translation.h"

#include <xkbcommon/xkbcommon.h>

#include <QKeyEvent>
#include <memory>
#include <string_view>

#include "pattern_table.h"
#include "xkb_handles.h"

namespace {
// X keycodes (evdev + 8) of the main row's digit keys: 1 to 9, then 0.
constexpr quint32 kNativeDigit1 = 10;
constexpr quint32 kNativeDigit0 = 19;

// The digit key's code, if a pattern has that digit; 0 otherwise.
std::int16_t PatternDigit(char digit) {
  return PatternOfKey(digit) != 0 ? static_cast<std::int16_t>(digit) : 0;
}

// Without scan codes, Shift+digit arrives as the US layout's shifted symbol.
std::int16_t DigitFromKey(int key) {
  static constexpr std::string_view kShiftedDigits = "!@#$%^&*()";
  if (key > 0 && key < 0x80) {
    if (const std::size_t i = kShiftedDigits.find(static_cast<char>(key));
        i != std::string_view::npos) {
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
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) {
    return static_cast<std::int16_t>(96 + (key - Qt::Key_0));  // the keypad's own codes
  }
  const quint32 scan = event.nativeScanCode();
  if (native_keys && scan != 0) {
    if (scan >= kNativeDigit1 && scan <= kNativeDigit0) {
      const char digit = "1234567890"[scan - kNativeDigit1];
      if (const std::int16_t code = PatternDigit(digit); code != 0) return code;
    }
  } else if (!keypad) {
    if (const std::int16_t digit = DigitFromKey(key); digit != 0) return digit;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::int16_t>(key);
  return 0;
}

constexpr char16_t kLastLatin1 = 0xFF;

// The US keymap, compiled from the system's keyboard data on first use (a few milliseconds),
// then kept for the run; null when that data is missing.
struct UsKeymap {
  UsKeymap() {
    // Only the names given here count, not XKB_DEFAULT_LAYOUT and its kind.
    context.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) return;
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    keymap.reset(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return;
    plain.reset(xkb_state_new(keymap.get()));
    shifted.reset(xkb_state_new(keymap.get()));
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT);
    if (!plain || !shifted || shift == XKB_MOD_INVALID) {
      plain.reset();
      return;
    }
    xkb_state_update_mask(shifted.get(), xkb_mod_mask_t{1} << shift, 0, 0, 0, 0, 0);
  }

  XkbContext context;
  XkbKeymap keymap;
  XkbState plain;
  XkbState shifted;
};
}  // namespace

std::optional<char16_t> UsLayoutCharacter(quint32 x_keycode, bool shift) {
  static const UsKeymap us;
  if (!us.plain) return std::nullopt;
  const std::uint32_t character =
      xkb_state_key_get_utf32(shift ? us.shifted.get() : us.plain.get(), x_keycode);
  if (character == 0 || character > kLastLatin1) return std::nullopt;
  return static_cast<char16_t>(character);
}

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
  if (const QString text = event.text(); !text.isEmpty()) {
    char16_t character = text.at(0).unicode();
    // Shortcuts work this way too: a Russian "q" key types "й" and still quits.
    if (character > kLastLatin1 && native_keys && event.nativeScanCode() != 0) {
      const auto us = UsLayoutCharacter(event.nativeScanCode(), (mods & Qt::ShiftModifier) != 0);
      if (us) character = *us;
    }
    stroke.Character = static_cast<std::int16_t>(character);
  }
  return stroke;
}
