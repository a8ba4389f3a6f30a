#include "xkb_key_translation.h"

#include "key_meaning.h"
#include "xkb_handles.h"

namespace {
std::int16_t KeyCodeOf(xkb_keysym_t sym, xkb_keycode_t key) {
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) {
    return static_cast<std::int16_t>(kKeyF1 + (sym - XKB_KEY_F1));
  }
  if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) {
    return static_cast<std::int16_t>(96 + (sym - XKB_KEY_KP_0));  // the keypad's own codes
  }
  // The keys that close the help failure box, whatever the layout types with them.
  switch (sym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
      return kKeyReturn;
    case XKB_KEY_Escape:
      return kKeyEscape;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space:
      return kKeySpace;
    default:
      break;
  }
  if (const std::int16_t digit = DigitRowKeyCode(key); digit != 0) return digit;
  if (sym >= XKB_KEY_a && sym <= XKB_KEY_z)
    return static_cast<std::int16_t>('A' + (sym - XKB_KEY_a));
  if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<std::int16_t>(sym);
  return 0;
}

bool Active(xkb_state* state, const char* modifier) {
  return xkb_state_mod_name_is_active(state, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
}

// The first UTF-16 unit of a character, as a toolkit's text would hold it.
char16_t FirstUnit(char32_t c) {
  if (c <= 0xFFFF) return static_cast<char16_t>(c);
  return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
}
}  // namespace

KeyStroke TranslateXkbKey(xkb_state* state, xkb_keycode_t key) {
  KeyStroke stroke;
  stroke.KeyCode = KeyCodeOf(xkb_state_key_get_one_sym(state, key), key);
  const bool shift = Active(state, XKB_MOD_NAME_SHIFT);
  if (shift) stroke.Modifiers |= kShiftMask;
  if (Active(state, XKB_MOD_NAME_CTRL)) stroke.Modifiers |= kCtrlMask;
  if (Active(state, XKB_MOD_NAME_ALT)) stroke.Modifiers |= kAltMask;
  // Control characters (Ctrl+q types 0x11) and nothing at all (a dead key, F1) stay out: the
  // commands ignore what Ctrl types anyway.
  const char32_t typed = xkb_state_key_get_utf32(state, key);
  if (typed >= 0x20 && typed != 0x7F) {
    stroke.Character = static_cast<std::int16_t>(CommandCharacter(FirstUnit(typed), key, shift));
  }
  return stroke;
}

KeyStroke TranslateXkbKey(xkb_keymap* keymap, xkb_keycode_t key, xkb_mod_mask_t modifiers,
                          xkb_layout_index_t layout) {
  const XkbState state(xkb_state_new(keymap));
  // Only the effective state decides a key's symbol and character: held and locked alike.
  xkb_state_update_mask(state.get(), modifiers, 0, 0, 0, 0, layout);
  return TranslateXkbKey(state.get(), key);
}
